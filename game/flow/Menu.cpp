/*
 * Runs the menu scene: its controls call operations that swap panels, store choices in the
 * preferences and hand over to the shared ad, sound and loading managers. Coins, the chosen level
 * and the unlock progress pass through the preference store, which is how one script sees what
 * another wrote. A rewarded video leads back to a reward operation, which raises a stored number,
 * flushes it and shows a congratulation. The shared scripts are reached through static instances,
 * which must be set before an operation uses them.
 */
#include "game/flow/Menu.hpp"

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/content/resources.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/sdk/services.hpp"
#include "game/ads/AdManager.hpp"
#include "game/flow/LoadingScreens.hpp"
#include "game/flow/SoundManager.hpp"

using eng::world;

// ---------------------------------------------------------------------------
// Main_Menu

eng::WorldStatic<eng::Ref<Main_Menu>> Main_Menu::instance;

void Main_Menu::on_start() {
  instance = this;
  // The free-drive finish turns the listener down to 0; the menu brings it back.
  eng::AudioListener::set_volume(1);
  TotalScore->set_text(std::to_string(eng::prefs::get_int("Coins")));
  // PrivacyAccept stores this 1, so later visits go straight to the main panel. With any other
  // value the panels keep the state the scene gave them.
  if (eng::prefs::get_int("Accept") == 1) {
    PrivacyPenal->set_active(false);
    Main_Penal->set_active(true);
  }
  world().set_time_scale(1);
  AdManager& ads = *AdManager::instance;
  ads.BannerShow(ads.MaxBannerBool, ads.admobBanner->bool_Loaded, ads.Native->nativeAdLoaded);
}

// Read afresh every frame so that a reward or a purchase shows in the next frame.
void Main_Menu::on_update() { TotalScore->set_text(std::to_string(eng::prefs::get_int("Coins"))); }

// Panel changes come in opposite pairs, such as Play with Mode_Selection_Back and CareerMode with
// LevelBack. No record is kept of which panel is open, so each operation has to name both the
// panel it hides and the one it shows.
void Main_Menu::Play() {
  buttonClicked();
  Main_Penal->set_active(false);
  Mode_Selection->set_active(true);
}

void Main_Menu::Mode_Selection_Back() {
  buttonClicked();
  Mode_Selection->set_active(false);
  Main_Penal->set_active(true);
  buttonClicked();
}

void Main_Menu::CareerMode() {
  buttonClicked();
  Mode_Selection->set_active(false);
  Level_SelectionPenal->set_active(true);
  AdManager::instance->ShowInterstitial();
}

// Only hides the mode panel: the control that calls this also opens the garage.
void Main_Menu::FreeMode() {
  buttonClicked();
  eng::prefs::set_int("FreeMode", 1);
  Mode_Selection->set_active(false);
  AdManager::instance->ShowInterstitial();
}

void Main_Menu::LevelBack() {
  buttonClicked();
  Level_SelectionPenal->set_active(false);
  Mode_Selection->set_active(true);
}

void Main_Menu::SelelctLevel(int level) {
  buttonClicked();
  // Stored before the load is requested, so the choice is already in place whenever the new scene
  // starts.
  eng::prefs::set_int("Levels", level);
  LoadingManager::instance->LoadScene("Gameplay");
}

void Main_Menu::Character_Back() {
  buttonClicked();
  Level_SelectionPenal->set_active(true);
}

void Main_Menu::Setting() {
  buttonClicked();
  SettingPenal->set_active(true);
  Main_Penal->set_active(false);
}

void Main_Menu::SettingSave() {
  buttonClicked();
  SettingPenal->set_active(false);
  Main_Penal->set_active(true);
}

void Main_Menu::Store() { Shopping::instance->ShowShop(); }

void Main_Menu::RateUs() {
  buttonClicked();
  // The app identifier is appended to a configured page just as to the default one, so a
  // configured page has to end where the identifier belongs, as the default does with "?id=".
  const std::string& page = eng::sdk::services().config.links.rate_us;
  world().open_url(
      eng::content_link((page.empty() ? std::string(kStoreDetailsPage) : page) + world().app().identifier));
}

void Main_Menu::More() {
  buttonClicked();
  // The platform configuration wins; the MoreLink field set in the content is used only when the
  // configured link is empty. Privay chooses its link the same way.
  const std::string& link = eng::sdk::services().config.links.more_games;
  world().open_url(eng::content_link(link.empty() ? MoreLink : link));
}

void Main_Menu::Privay() {
  buttonClicked();
  const std::string& link = eng::sdk::services().config.links.privacy;
  world().open_url(eng::content_link(link.empty() ? PrivacyLink : link));
}

void Main_Menu::PrivacyAccept() {
  buttonClicked();
  PrivacyPenal->set_active(false);
  Main_Penal->set_active(true);
  eng::prefs::set_int("Accept", 1);
}

void Main_Menu::Exit() {
  buttonClicked();
  Main_Penal->set_active(false);
  Exit_Penal->set_active(true);
}

void Main_Menu::ExitYes() {
  world().quit();
  buttonClicked();
}

void Main_Menu::ExitNo() {
  Exit_Penal->set_active(false);
  Main_Penal->set_active(true);
  buttonClicked();
}

// The common path of LevelLock and GetWatchCoins. With no video loaded it shows the notice at once
// and grants nothing; otherwise the first callback below runs the reward and the second shows the
// same notice.
void Main_Menu::OfferRewardedVideo(void (Main_Menu::*reward)(), const char* reward_name) {
  AdmobRewarded& rewarded = *AdManager::instance->admobRewarded;
  if (!rewarded.adisLoaded) {
    AdNotLoadPenal();
    return;
  }
  // The reward may come long after this call, when the menu is gone: the callbacks
  // hold a handle and run through the guard like any other operation.
  eng::Ref<Main_Menu> self(this);
  // If the menu is gone by then, get() gives null and neither callback does anything, so no reward
  // is paid. reward_name is held as a bare pointer and must outlive the video; the callers pass
  // string literals, which do.
  rewarded.ShowRewardedVideo(
      [self, reward, reward_name] {
        if (Main_Menu* m = self.get()) world().guard(m, reward_name, [m, reward] { (m->*reward)(); });
      },
      [self] {
        if (Main_Menu* m = self.get()) world().guard(m, "AdNotLoadPenal", [m] { m->AdNotLoadPenal(); });
      });
}

void Main_Menu::LevelLock() { OfferRewardedVideo(&Main_Menu::RewardLevel, "RewardLevel"); }

void Main_Menu::GetWatchCoins() { OfferRewardedVideo(&Main_Menu::RewardCoins, "RewardCoins"); }

// The new count must be stored before UnlockLevelData, which reads it back. If Unlock and
// UnlockStatus are both 2, both become 3, locks 0 to 3 are hidden and the next offer appears on
// lock 4.
void Main_Menu::RewardLevel() {
  eng::prefs::set_int("Unlock", eng::prefs::get_int("Unlock") + 1);
  eng::prefs::flush();
  unlock::instance->UnlockLevelData();
  AdManager::instance->CongratsUnlockedLevel->set_active(true);
}

void Main_Menu::RewardCoins() {
  eng::prefs::set_int("Coins", eng::prefs::get_int("Coins") + 200);
  // Flushed at once, so that the coins just earned do not depend on a later write.
  eng::prefs::flush();
  AdManager::instance->CongratsCoins->set_active(true);
}

void Main_Menu::AdNotLoadPenal() { AdManager::instance->AdNotAvailable(); }

// Starts a timed chain: the overlay shows now, AdsShow runs after 2 seconds and asks for the
// interstitial, and LoadingOff hides the overlay 0.1 seconds after that. The steps are invoked by
// name, so the strings must match the operations.
void Main_Menu::LoadingAdmobads() {
  AdsLoading->set_active(true);
  invoke("AdsShow", 2);
}

void Main_Menu::AdsShow() {
  invoke("LoadingOff", 0.1f);
  AdManager::instance->ShowInterstitial();
}

void Main_Menu::LoadingOff() { AdsLoading->set_active(false); }

void Main_Menu::DailyRewardButton() {}

void Main_Menu::LevelLoded() { eng::prefs::set_int("Levels", eng::prefs::get_int("Levels")); }

void Main_Menu::buttonClicked() { SoundManager::instance->PlaySfx("Click"); }

// ---------------------------------------------------------------------------
// unlock

eng::WorldStatic<eng::Ref<unlock>> unlock::instance;

void unlock::on_start() {
  instance = this;
  UnlockLevelData();
}

void unlock::UnlockLevelData() {
  LevelUnlocking();
  // "Unlock" + 1 past the list (the last level done, or a stray stored value) shows
  // no offer.
  const long long k = static_cast<long long>(eng::prefs::get_int("Unlock")) + 1;
  // LevelUnlocking must run first, since it opens the levels already earned. With Unlock at 2 the
  // offer goes on lock 3. The sum is taken in long long, so even the largest stored int does not
  // overflow before the range check.
  if (Locks.valid_index(k)) Locks[k]->child_at(0).set_active(true);
}

// UnlockStatus keeps the highest Unlock seen, as it is only ever raised here. If Unlock falls from
// 4 to 1, the status stays 4 and levels 0 to 4 remain open.
void unlock::LevelUnlocking() {
  if (eng::prefs::get_int("UnlockStatus") < eng::prefs::get_int("Unlock"))
    eng::prefs::set_int("UnlockStatus", eng::prefs::get_int("Unlock"));
  const int status = eng::prefs::get_int("UnlockStatus");
  // The bound is inclusive, so a status of 0 already opens the first level. A status past the list
  // stops at its end, and a negative one hides nothing.
  for (int i = 0; i <= status && Locks.valid_index(i); ++i) Locks[i]->set_active(false);
}

// ---------------------------------------------------------------------------
// LevelSelection

void LevelSelection::LevelSelect(int level) {
  LevelPenal->set_active(false);
  LoadingPenal->set_active(true);
  // A key of its own, apart from the "Levels" that SelelctLevel writes, so neither choice
  // overwrites the other.
  eng::prefs::set_int("SelectedLevels", level);
}

// ---------------------------------------------------------------------------
// Shopping

eng::WorldStatic<eng::Ref<Shopping>> Shopping::instance;

void Shopping::on_start() { instance = this; }

void Shopping::ShowShop() { Shop->set_active(true); }

void Shopping::HideShop() {
  PlayButtonClick();
  Shop->set_active(false);
}

// An object without a source stays silent rather than keeping the shop open.
void Shopping::PlayButtonClick() {
  if (auto* source = game_object().get_component<eng::AudioSource>()) source->play();
}

// ---------------------------------------------------------------------------
// MenuPanel

void MenuPanel::Show() { game_object().set_active(true); }
void MenuPanel::Hide() { game_object().set_active(false); }

// ---------------------------------------------------------------------------
// Registration

ENG_SCRIPT(Main_Menu) {
  // The strings are the names by which content binds these members, so they must keep their exact
  // spelling, odd as it is, even if a member is renamed.
  s.field("Main_Penal", &Main_Menu::Main_Penal);
  s.field("Exit_Penal", &Main_Menu::Exit_Penal);
  s.field("Level_SelectionPenal", &Main_Menu::Level_SelectionPenal);
  s.field("TotalScore", &Main_Menu::TotalScore).required("the menu writes the coins into it every frame");
  s.field("Mode_Selection", &Main_Menu::Mode_Selection);
  s.field("SettingPenal", &Main_Menu::SettingPenal);
  s.field("PrivacyLink", &Main_Menu::PrivacyLink);
  s.field("MoreLink", &Main_Menu::MoreLink);
  s.field("PrivacyPenal", &Main_Menu::PrivacyPenal);
  s.field("AdsLoading", &Main_Menu::AdsLoading);
  s.op("Play", &Main_Menu::Play);
  s.op("Mode_Selection_Back", &Main_Menu::Mode_Selection_Back);
  s.op("CareerMode", &Main_Menu::CareerMode);
  s.op("FreeMode", &Main_Menu::FreeMode);
  s.op("LevelBack", &Main_Menu::LevelBack);
  s.op("SelelctLevel", &Main_Menu::SelelctLevel);
  s.op("Character_Back", &Main_Menu::Character_Back);
  s.op("Setting", &Main_Menu::Setting);
  s.op("SettingSave", &Main_Menu::SettingSave);
  s.op("Store", &Main_Menu::Store);
  s.op("RateUs", &Main_Menu::RateUs);
  s.op("More", &Main_Menu::More);
  s.op("Privay", &Main_Menu::Privay);
  s.op("PrivacyAccept", &Main_Menu::PrivacyAccept);
  s.op("Exit", &Main_Menu::Exit);
  s.op("ExitYes", &Main_Menu::ExitYes);
  s.op("ExitNo", &Main_Menu::ExitNo);
  s.op("LevelLock", &Main_Menu::LevelLock);
  s.op("GetWatchCoins", &Main_Menu::GetWatchCoins);
  s.op("RewardLevel", &Main_Menu::RewardLevel);
  s.op("RewardCoins", &Main_Menu::RewardCoins);
  s.op("AdNotLoadPenal", &Main_Menu::AdNotLoadPenal);
  s.op("LoadingAdmobads", &Main_Menu::LoadingAdmobads);
  s.op("AdsShow", &Main_Menu::AdsShow);
  s.op("LoadingOff", &Main_Menu::LoadingOff);
  s.op("DailyRewardButton", &Main_Menu::DailyRewardButton);
  s.op("LevelLoded", &Main_Menu::LevelLoded);
  s.op("buttonClicked", &Main_Menu::buttonClicked);
}

ENG_SCRIPT(unlock) {
  s.field("Locks", &unlock::Locks);
  s.op("UnlockLevelData", &unlock::UnlockLevelData);
  s.op("LevelUnlocking", &unlock::LevelUnlocking);
}

ENG_SCRIPT(LevelSelection) {
  s.field("LevelPenal", &LevelSelection::LevelPenal);
  s.field("LoadingPenal", &LevelSelection::LoadingPenal);
  s.op("LevelSelect", &LevelSelection::LevelSelect);
}

ENG_SCRIPT(Shopping) {
  s.field("Shop", &Shopping::Shop);
  s.op("ShowShop", &Shopping::ShowShop);
  s.op("HideShop", &Shopping::HideShop);
  s.op("PlayButtonClick", &Shopping::PlayButtonClick);
}

// There are no fields to bind, because both operations act on the object that carries the script.
ENG_SCRIPT(MenuPanel) {
  s.op("Show", &MenuPanel::Show);
  s.op("Hide", &MenuPanel::Hide);
}
