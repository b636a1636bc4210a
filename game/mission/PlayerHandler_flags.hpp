#pragma once
// The mission script's task flags, each written once. The class declares them from
// this list, the trigger zones map tags to them from it, and the test reset puts them
// back to their initial values from it. Adding a flag is one line here.
//
//   X(flag, initial value at app start, tag of the zones that set it, or "")
//
// A tag here sets its flag and shows the action button (the trigger zones of
// PlayerHandler_triggers.cpp). A flag without a tag is set by a hold button, by a car
// zone's own steps, or by nothing at all. The order is that of the class's
// declarations; it decides nothing: the dispatch has its own order.
#define PLAYER_HANDLER_TASK_FLAGS(X)               \
  X(ProgressStatus, false, "")                     \
  X(ActionTrue, false, "")                         \
  X(Kids, false, "Child")                          \
  X(WashRoomCheck, false, "WashRoom")              \
  X(Kitchen, false, "Baking")                      \
  X(FoodServe, false, "FoodServe")                 \
  X(BurshPres, false, "")                          \
  X(KitchenBack, false, "Kitchen")                 \
  X(School, false, "")                             \
  X(ShopingMall, false, "")                        \
  X(Cloth, false, "")                              \
  X(Home, false, "")                               \
  X(BoyCloth, false, "BoyCloth")                   \
  X(GirlCloth, false, "GirlCloth")                 \
  X(BoyCar, false, "BoyCar")                       \
  X(GirlCar, false, "GirlCar")                     \
  X(CarIn, false, "CarActive")                     \
  X(SchoolDrop, false, "")                         \
  X(ShopingDrop, false, "")                        \
  X(TrollyActive, false, "Trolly")                 \
  X(ItemActive, false, "ItemPick")                 \
  X(ShopingOut, false, "ShopingOut")               \
  X(MotherCloth, false, "MotherCloth")             \
  X(VacumePick, false, "VacumePick")               \
  X(WashDish, false, "WashDish")                   \
  X(TrashPick, false, "TrashPick")                 \
  X(TrashDrop, false, "TrashDrop")                 \
  X(NursePoint, false, "Nurse")                    \
  X(GarageDrop, false, "")                         \
  X(ManagerTalk, false, "ManagerTalk")             \
  X(AtmCash, false, "AtmCash")                     \
  X(CarBuy, false, "CarBuy")                       \
  X(UltraSound, false, "UltraSound")               \
  X(LunchBaking, false, "Lunch")                   \
  X(ChildPick, false, "")                          \
  X(ServeLunch, false, "")                         \
  X(HomeDrop, false, "")                           \
  X(LunchPick, false, "LunchPick")                 \
  X(LunchServe, false, "LunchServe")               \
  X(Pharmacy, false, "Pharmacy")                   \
  X(AfterPharmacyCar, false, "AfterPharmacyCar")   \
  X(PharmacyHomeReach, false, "PharmacyHomeReach") \
  X(PhoneCall, false, "PhoneCall")                 \
  X(PetPurchase, false, "DogPick")                 \
  X(PetShopOut, false, "PetShopOut")               \
  X(PetShop, false, "")                            \
  X(ParkStay, false, "ParkStay")                   \
  X(ParkCutScene, false, "ParkCutScene")           \
  X(TvLounch, false, "TvLounch")                   \
  X(WatchTv, false, "WatchTv")                     \
  X(HomeWork, false, "HomeWork")                   \
  X(BackHome, false, "BackHome")                   \
  X(ParkReachHome, false, "ParkReachHome")         \
  X(TakeMedicine, false, "TakeMedicine")           \
  X(Diet, false, "Diet")                           \
  X(Sleep, false, "Sleep")                         \
  X(FirstExcersice, false, "")                     \
  X(SecondExcersice, false, "")                    \
  X(ThirdExcersice, false, "")                     \
  X(First1, true, "")                              \
  X(Scecond1, true, "")                            \
  X(Third1, true, "")                              \
  X(ExcersicePoint, false, "ExcersicePoint")       \
  X(BoySleep, false, "BoySleep")                   \
  X(GirlSleep, false, "GirlSleep")                 \
  X(MomSleep, false, "MomSleep")                   \
  X(MotherClothChange, false, "MotherCloth1")      \
  X(UltraMachine, false, "UltraMachine")           \
  X(NursePhoneCall, false, "NursePhoneCall")       \
  X(HospitalPark, false, "")                       \
  X(ChildBad, false, "ChildBad")                   \
  X(DoctorMetting, false, "DoctorMetting")         \
  X(HospitalToHome, false, "")                     \
  X(Patient, false, "Patient")                     \
  X(DropChildEnd, false, "DropChildEnd")
