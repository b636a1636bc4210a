#pragma once
// [SECTION] Main_Menu: the menu's panels, coin label, links, rewarded videos, level start
// [SECTION] unlock: the lock overlays of the career level buttons
// [SECTION] LevelSelection: the free-drive course panel
// [SECTION] Shopping: the shop panel behind the store button
// [SECTION] MenuPanel: show or hide a panel from a control
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

// ---------------------------------------------------------------------------
// [SECTION] Main_Menu
// ---------------------------------------------------------------------------
// Every operation is bound to a control of the menu scene. "Click" is the sound
// manager's effect; an operation that clicks first stops at the click with a logged
// error when the scene has no sound manager.
class Main_Menu : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Main_Menu)
 public:
  eng::Ref<eng::GameObject> Main_Penal;
  eng::Ref<eng::GameObject> Exit_Penal;
  eng::Ref<eng::GameObject> Level_SelectionPenal;
  eng::Ref<eng::Text> TotalScore;
  eng::Ref<eng::GameObject> Mode_Selection;
  eng::Ref<eng::GameObject> SettingPenal;
  std::string PrivacyLink;
  std::string MoreLink;
  eng::Ref<eng::GameObject> PrivacyPenal;
  eng::Ref<eng::GameObject> AdsLoading;
  static eng::WorldStatic<eng::Ref<Main_Menu>> instance;

  void on_start() override;
  void on_update() override;

  void Play();
  void Mode_Selection_Back();
  void CareerMode();
  void FreeMode();
  void LevelBack();
  void SelelctLevel(int level);
  void Character_Back();
  void Setting();
  void SettingSave();
  void Store();
  void RateUs();
  void More();
  void Privay();
  void PrivacyAccept();
  void Exit();
  void ExitYes();
  void ExitNo();
  void LevelLock();
  void GetWatchCoins();
  void RewardLevel();
  void RewardCoins();
  void AdNotLoadPenal();
  void LoadingAdmobads();
  void AdsShow();
  void LoadingOff();
  void DailyRewardButton();
  void LevelLoded();
  void buttonClicked();

  // The app store's details page; the app's package identifier follows "?id=".
  // The store page of the app when the platform configuration names none ("links").
  static constexpr const char* kStoreDetailsPage = "pages/rate-us.html?id=";

 private:
  // Offers a rewarded video whose reward runs `reward` on this menu, if it still exists.
  void OfferRewardedVideo(void (Main_Menu::*reward)(), const char* reward_name);
};

// ---------------------------------------------------------------------------
// [SECTION] unlock
// ---------------------------------------------------------------------------
// Locks[i] covers the button of career level i; its first child is the offer to
// open that level early with a video. Locks are only ever hidden here.
class unlock : public eng::Behaviour {
  ENG_SCRIPT_CLASS(unlock)
 public:
  eng::List<eng::Ref<eng::GameObject>> Locks;
  static eng::WorldStatic<eng::Ref<unlock>> instance;

  void on_start() override;
  void UnlockLevelData();
  void LevelUnlocking();
};

// ---------------------------------------------------------------------------
// [SECTION] LevelSelection
// ---------------------------------------------------------------------------
class LevelSelection : public eng::Behaviour {
  ENG_SCRIPT_CLASS(LevelSelection)
 public:
  eng::Ref<eng::GameObject> LevelPenal;
  eng::Ref<eng::GameObject> LoadingPenal;

  void LevelSelect(int level);
};

// ---------------------------------------------------------------------------
// [SECTION] Shopping
// ---------------------------------------------------------------------------
// Its click is the audio source on its own object, not the sound manager's.
class Shopping : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Shopping)
 public:
  static eng::WorldStatic<eng::Ref<Shopping>> instance;
  eng::Ref<eng::GameObject> Shop;

  void on_start() override;
  void ShowShop();
  void HideShop();
  void PlayButtonClick();
};

// ---------------------------------------------------------------------------
// [SECTION] MenuPanel
// ---------------------------------------------------------------------------
// Bindings call script operations only, so a control that just opens or closes a
// panel (the free-mode button opening the garage, the course panel's back button)
// needs an operation on that panel. This script gives its own object one.
class MenuPanel : public eng::Behaviour {
  ENG_SCRIPT_CLASS(MenuPanel)
 public:
  void Show();
  void Hide();
};
