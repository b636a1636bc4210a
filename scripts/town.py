#!/usr/bin/env python3
"""The town of the career gameplay scene, written into content/scenes/Gameplay.json.

The town is described here as data (streets, lots, buildings, rooms, the walking legs
of every level's chain, the level objects) and this script writes it into marked
blocks of the scene file:

    // <town:NAME>      everything up to the closing marker is rewritten
    ...
    // </town:NAME>

Edit the tables below, run `python3 scripts/town.py`, then `expecting check`.
`python3 scripts/town.py --check` fails when the scene file is not what the tables
give (the test suite runs it), and always lints the plan:

  * every walking leg of a level chain (from where a task leaves the character to the
    next zone) is a straight line that a walker of radius 0.3 can follow without
    touching a solid collider;
  * every car zone has a road-graph node within reach, and every edge of the graph
    runs over drivable ground.

Doors and kerb gaps are cut where a walking leg crosses a wall or a kerb, so a moved
zone moves its door with it. `--plan FILE.png` draws a top view of the town.
docs/town.md is the plan for people.
"""
import argparse
import json
import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "content", "scenes", "Gameplay.json")

WALKER_RADIUS = 0.3
CLEARANCE = WALKER_RADIUS + 0.05  # what a leg keeps from any solid collider
DOOR_HALF = 0.9                   # half the width of a cut door (walls)
GAP_HALF = 0.8                    # half the width of a cut kerb gap: a car (1.8 wide) cannot pass
STUB = 0.45                       # wall pieces shorter than this after a cut are dropped

# ---------------------------------------------------------------------------------------------
# [SECTION] Streets and drivable ground
#
# Streets are centre lines, 10 wide; they run half a width past their ends so that
# junctions fill. Lots are further drivable rectangles (x1, z1, x2, z2). The kerb runs
# round the union of both.

STREET_WIDTH = 10
STREETS = [
    # name, (x1, z1), (x2, z2)
    ("HomeSt", (-110, 222), (168, 222)),
    ("SchoolSt", (-236, 120), (168, 120)),
    ("PharmacySt", (-60, -24), (168, -24)),
    ("HospitalRd", (-60, -210), (168, -210)),
    ("WestAve", (-60, -210), (-60, 222)),
    ("CentreAve", (30, -210), (30, 222)),
    ("EastAve", (88, -210), (88, 222)),
    ("FarEastRd", (168, -210), (168, 222)),
]
LOTS = [
    ("HomeDriveway", (-88, 210, -76, 217)),
    ("StoreLot", (93, 66, 103, 108)),
    ("HospitalLot", (93, -192, 104, -150)),
    ("OfficeLot", (35, 40, 48, 70)),
]

KERB_HEIGHT = 0.9
KERB_THICK = 0.3


def street_rect(a, b):
    h = STREET_WIDTH / 2
    return (min(a[0], b[0]) - h, min(a[1], b[1]) - h, max(a[0], b[0]) + h, max(a[1], b[1]) + h)


def drivable_rects():
    return [street_rect(a, b) for _, a, b in STREETS] + [r for _, r in LOTS]


# ---------------------------------------------------------------------------------------------
# [SECTION] Key places (positions the task steps put the character at are fixed by the game;
# the rest are ours)

HOME_CAR = (-82.0, 213.5)           # the family car's place at home (facing north)
HOME_CAR_ZONE = (-82.0, 212.5)      # car zones for driving home
HOME_DOOR_OUT = (-88.08, 208.72)    # where a drive home leaves the character
CAR_DOOR_HOME = (-84.2, 214.5)      # "CarActive" beside the car at home
CAR_BACKDOOR_HOME = (-84.2, 212.3)  # the son's "BoyCar"
HOSPITAL_CAR = (96.77, -174.75)     # where levels 4 and 9 find the car
HOSPITAL_CAR_ZONE = (97.5, -175.0)  # drop-off in the hospital lot
HOSPITAL_DROP = (100.52, -175.09)
CAR_DOOR_HOSPITAL = (94.2, -175.5)
STORE_CAR_ZONE = (97.5, 87.0)
STORE_DROP = (99.46, 87.06)
SCHOOL_CAR_ZONE = (0.0, 122.5)
PHARMACY_CAR_ZONE = (63.5, -26.5)
PHARMACY_DROP = (63.52, -32.2)
PHARMACIST = (63.77, -42.97)
NURSE_DESK = (111.32, -175.13)
GYM_DROP = (156.8, -108.99)
SON_START = (-85.16, 197.9)
KITCHEN_SPOT = (-84.467, 191.89)

# ---------------------------------------------------------------------------------------------
# [SECTION] Walls of the enterable buildings: segments (x1, z1, x2, z2) on a grid axis.
# The house's ground floor keeps the walls level 0 was laid out with.

WALL_H = 2.6
HOUSE_WALLS = [
    # ground floor (level 0's rooms): outer walls
    ("South", (-97.5, 184.0, -81.5, 184.0)),
    ("North", (-97.5, 196.0, -81.5, 196.0)),
    ("West", (-97.5, 184.0, -97.5, 196.0)),
    ("East", (-81.5, 184.0, -81.5, 196.0)),
    # the wash room (south-east), the children's room (south-west), the kitchen (north-east)
    ("WashRoomWestA", (-85.5, 184.0, -85.5, 186.2)),
    ("WashRoomWestB", (-85.5, 188.2, -85.5, 189.5)),
    ("WashRoomNorth", (-85.5, 189.5, -81.5, 189.5)),
    ("ChildrenRoomEast", (-91.0, 184.0, -91.0, 186.0)),
    ("ChildrenRoomNorth", (-97.5, 189.6, -91.0, 189.6)),
    ("KitchenSouth", (-87.0, 189.5, -85.5, 189.5)),
    ("KitchenWestA", (-87.0, 189.5, -87.0, 190.8)),
    ("KitchenWestB", (-87.0, 193.6, -87.0, 196.0)),
    # the north wing: children's wash room (west), the lounge hall, the parents' bedroom (east)
    ("WingWest", (-97.5, 196.0, -97.5, 206.0)),
    ("WingFront", (-97.5, 206.0, -75.5, 206.0)),
    ("WingEast", (-75.5, 196.0, -75.5, 206.0)),
    ("WingSouth", (-81.5, 196.0, -75.5, 196.0)),
    ("HallWest", (-90.0, 196.0, -90.0, 206.0)),
    ("HallEast", (-82.0, 196.0, -82.0, 206.0)),
]


def box_walls(x1, z1, x2, z2):
    return [("S", (x1, z1, x2, z1)), ("N", (x1, z2, x2, z2)), ("W", (x1, z1, x1, z2)), ("E", (x2, z1, x2, z2))]


STORE = (104.0, 70.0, 130.0, 104.0)
HOSPITAL = (105.0, -196.0, 150.0, -146.0)
PHARMACY = (54.0, -52.0, 74.0, -35.0)
SCHOOL = (-22.0, 135.0, 22.0, 160.0)
GYM = (135.0, -125.0, 155.0, -93.0)
PET_SHOP = (-258.0, 110.0, -244.0, 130.0)
FLAT = (2.0, -14.0, 16.0, 2.0)
OFFICE = (40.0, 72.0, 62.0, 90.0)

BUILDINGS = [
    # name, rect, extra inner walls, wall colour, floor colour
    ("House", None, HOUSE_WALLS, "#efe6d8", "#b08968"),
    ("Store", STORE, [("CheckoutRow", (104.0, 80.5, 108.0, 80.5))], "#dfe7ef", "#d9d9d9"),
    ("Hospital", HOSPITAL, [
        ("ScanSouthA", (112.0, -162.0, 136.0, -162.0)),
        ("ScanWest", (112.0, -162.0, 112.0, -146.0)),
        ("OfficeWest", (124.0, -185.0, 124.0, -168.0)),
        ("OfficeNorth", (124.0, -168.0, 150.0, -168.0)),
        ("OfficeSouth", (124.0, -185.0, 150.0, -185.0)),
        ("PatientNorth", (105.0, -182.0, 124.0, -182.0)),
        ("OperationWest", (132.0, -196.0, 132.0, -185.0)),
    ], "#f4f8fb", "#e3ecef"),
    ("Pharmacy", PHARMACY, [], "#e8f5e9", "#dcedc8"),
    ("School", SCHOOL, [], "#ffe0b2", "#f0d9b5"),
    ("Gym", GYM, [], "#d1c4e9", "#cfd8dc"),
    ("PetShop", PET_SHOP, [], "#ffccbc", "#d7ccc8"),
    ("Flat", FLAT, [], "#e0e0e0", "#bcaaa4"),
    ("Office", OFFICE, [], "#b0bec5", "#cfd8dc"),
]

# Solid furniture (name, centre x, z, size x, y, z, colour, building); everything else in
# the rooms is a shape without a collider.
FURNITURE = [
    # the store's shelves run east-west with aisles between them
    ("Shelf1", 121.0, 92.0, 12.0, 1.8, 1.0, "#8d6e63", "Store"),
    ("Shelf2", 121.0, 96.0, 12.0, 1.8, 1.0, "#8d6e63", "Store"),
    ("Shelf3", 121.0, 100.0, 12.0, 1.8, 1.0, "#8d6e63", "Store"),
    ("Checkout1", 111.0, 77.0, 4.0, 1.0, 1.0, "#546e7a", "Store"),
    ("Checkout2", 111.0, 73.0, 4.0, 1.0, 1.0, "#546e7a", "Store"),
    ("Reception", 111.3, -177.3, 3.0, 1.1, 0.8, "#90a4ae", "Hospital"),
    ("PharmacyCounter", 63.8, -44.7, 4.0, 1.1, 0.8, "#81c784", "Pharmacy"),
]

# ---------------------------------------------------------------------------------------------
# [SECTION] The levels: zones, footstep markers, start poses and the walking legs.
#
# A zone is (field, tag, x, z, kind): kind "walk" is a 1.6 m box, "car" a 4 m box.
# A leg is (from, to); `from` is a point or the name of a zone (the character stops in it).
# Markers are (field, from, to): the marker stands 40 % along the way and points at `to`.

STARTS = [  # level: (x, y, z, yaw)
    (-89.0, 0.274, 186.5, 90),
    (-89.5, 0.274, 192.2, 90),
    (-86.0, 0.274, 200.0, 90),
    (108.0, 0.27, -171.0, 90),
    (94.3, 0.27, -166.5, 180),
    (-86.0, 0.274, 200.0, 0),
    (-91.0, 0.274, 188.5, 90),
    (-86.0, 0.274, 200.0, 0),
    (-86.0, 0.274, 200.0, 0),
    (94.3, 0.27, -166.5, 180),
]

LEVEL0_ZONES = {  # laid out by hand in the scene file; here for the legs only
    "TriggerPoint1": (-84.0, 186.9), "TriggerPoint2": (-92.2, 186.7),
    "TriggerPoint3": (-85.6, 192.5), "TriggerPoint4": (-88.2, 192.9),
}

LEVELS = {
    1: {
        "zones": [
            ("Level2TriggerPoint1", "Kitchen", -85.6, 192.3, "walk"),
            ("Level2TriggerPoint2", "BoyCloth", -93.5, 200.5, "walk"),
            ("Level2TriggerPoint3", "BoyCar", *CAR_BACKDOOR_HOME, "walk"),
            ("Level2TriggerPoint4", "GirlCloth", -93.5, 200.5, "walk"),
            ("Level2TriggerPoint5", "GirlCar", -87.5, 199.5, "walk"),
            ("Level2TriggerPoint6", "CarActive", *CAR_DOOR_HOME, "walk"),
            ("Level2TriggerChildDrop", "ChildDrop", *SCHOOL_CAR_ZONE, "car"),
            ("ShopingMallTrigger", "ShopingDrop", *STORE_CAR_ZONE, "car"),
            ("TrollerTrigger", "Trolly", 106.5, 87.0, "walk"),
            ("PurchaseItemTrigger", "ItemPick", 113.8, 94.5, "walk"),
            ("ShopingOutTrigger", "ShopingOut", 108.6, 78.6, "walk"),
            ("HomeTrigger", "Home", *HOME_CAR_ZONE, "car"),
        ],
        "legs": [
            ("start", "Level2TriggerPoint1"),
            (SON_START, "Level2TriggerPoint2"), ("Level2TriggerPoint2", "Level2TriggerPoint3"),
            (SON_START, "Level2TriggerPoint4"), ("Level2TriggerPoint4", "Level2TriggerPoint5"),
            (KITCHEN_SPOT, "Level2TriggerPoint6"),
            (STORE_DROP, "TrollerTrigger"), ("TrollerTrigger", "PurchaseItemTrigger"),
            ("PurchaseItemTrigger", "ShopingOutTrigger"),
        ],
        "markers": [
            ("Level2FootSetp1", "start", "Level2TriggerPoint1"),
            ("Level2FootSetp2", SON_START, "Level2TriggerPoint2"),
            ("Level2FootSetp3", (-91.0, 201.8), (-86.0, 206.5)),
            ("Level2FootSetp4", (-86.0, 206.5), (-85.0, 210.0)),  # no operation lights it
            ("Level2FootSetp5", KITCHEN_SPOT, "Level2TriggerPoint6"),
            ("Level2FootSetp6", STORE_DROP, "TrollerTrigger"),
            ("Level2FootSetp7", "TrollerTrigger", "PurchaseItemTrigger"),
            ("Level2FootSetp8", "PurchaseItemTrigger", "ShopingOutTrigger"),
        ],
    },
    2: {
        "zones": [
            ("Level3TriggerPoint1", "MotherCloth", -78.5, 202.5, "walk"),
            ("Level3TriggerPoint2", "CarActive", *CAR_DOOR_HOME, "walk"),
            ("Level3TriggerPoint3", "ShopingDrop", *HOSPITAL_CAR_ZONE, "car"),
            ("Level3TriggerPoint4", "Nurse", 110.5, -175.1, "walk"),
            ("Level3TriggerPoint5", "DoctorMetting", 128.0, -176.0, "walk"),
        ],
        "legs": [
            ("start", "Level3TriggerPoint1"), ("Level3TriggerPoint1", "Level3TriggerPoint2"),
            (HOSPITAL_DROP, "Level3TriggerPoint4"), (NURSE_DESK, "Level3TriggerPoint5"),
        ],
        "markers": [
            ("Level3FootSetp1", "start", "Level3TriggerPoint1"),
            ("Level3FootSetp2", "Level3TriggerPoint1", "Level3TriggerPoint2"),
            ("Level3FootSetp3", HOSPITAL_DROP, "Level3TriggerPoint4"),
            ("Level3FootSetp4", NURSE_DESK, "Level3TriggerPoint5"),
        ],
    },
    3: {
        "zones": [
            ("Level4TriggerPoint1", "UltraSound", 118.0, -158.0, "walk"),
            ("Level4TriggerPoint2", "DoctorMetting", 128.0, -176.0, "walk"),
        ],
        "legs": [("start", "Level4TriggerPoint1"), ("Level4TriggerPoint1", "Level4TriggerPoint2")],
        "markers": [
            ("Level4FootSetp1", "start", "Level4TriggerPoint1"),
            ("Level4FootSetp2", "Level4TriggerPoint1", "Level4TriggerPoint2"),
        ],
    },
    4: {
        "zones": [
            ("Level5TriggerPoint1", "CarActive", *CAR_DOOR_HOSPITAL, "walk"),
            ("Level5TriggerPoint2", "ShopingDrop", *PHARMACY_CAR_ZONE, "car"),
            ("Level5TriggerPoint3", "Pharmacy", 63.7, -40.6, "walk"),
            ("Level5TriggerPoint4", "AfterPharmacyCar", 63.5, -30.6, "walk"),
            ("Level5TriggerPoint5", "PharmacyHomeReach", *HOME_CAR_ZONE, "car"),
            ("Level5TriggerPoint6", "PhoneCall", -87.0, 202.0, "walk"),
        ],
        "legs": [
            ("start", "Level5TriggerPoint1"), (PHARMACY_DROP, "Level5TriggerPoint3"),
            (PHARMACIST, "Level5TriggerPoint4"), (HOME_DOOR_OUT, "Level5TriggerPoint6"),
        ],
        "markers": [
            ("Level5FootSetp1", "start", "Level5TriggerPoint1"),
            ("Level5FootSetp2", PHARMACY_DROP, "Level5TriggerPoint3"),
            ("Level5FootSetp3", PHARMACIST, "Level5TriggerPoint4"),
            ("Level5FootSetp4", HOME_DOOR_OUT, "Level5TriggerPoint6"),
        ],
    },
    5: {
        "zones": [
            ("Level6TriggerPoint1", "CarActive", *CAR_DOOR_HOME, "walk"),
            ("Level6TriggerPoint2", "ChildPick", *SCHOOL_CAR_ZONE, "car"),
            ("Level6TriggerPoint3", "ChildHomeDrop", *HOME_CAR_ZONE, "car"),
            ("Level6TriggerPoint4", "TvLounch", -87.5, 199.5, "walk"),
        ],
        "legs": [("start", "Level6TriggerPoint1"), (HOME_DOOR_OUT, "Level6TriggerPoint4")],
        "markers": [
            ("Level6FootSetp1", "start", "Level6TriggerPoint1"),
            ("Level6FootSetp2", HOME_DOOR_OUT, "Level6TriggerPoint4"),
        ],
    },
    6: {
        "zones": [
            ("Level7TriggerPoint1", "TakeMedicine", -84.8, 193.2, "walk"),
            ("Level7TriggerPoint2", "ExcersicePoint", -91.5, 191.8, "walk"),
            ("Level7TriggerPoint3", "Diet", -89.5, 195.0, "walk"),
            ("Level7TriggerPoint4", "Sleep", -79.5, 201.0, "walk"),
        ],
        "legs": [
            ("start", "Level7TriggerPoint1"), ("Level7TriggerPoint1", "Level7TriggerPoint2"),
            ("Level7TriggerPoint2", "Level7TriggerPoint3"), ("Level7TriggerPoint3", "Level7TriggerPoint4"),
        ],
        "markers": [
            ("Level7FootSetp1", "start", "Level7TriggerPoint1"),
            ("Level7FootSetp2", "Level7TriggerPoint1", "Level7TriggerPoint2"),
            ("Level7FootSetp3", "Level7TriggerPoint2", "Level7TriggerPoint3"),
            ("Level7FootSetp4", "Level7TriggerPoint3", "Level7TriggerPoint4"),
        ],
    },
    7: {
        "zones": [
            ("Level8TriggerPoint1", "NursePhoneCall", -87.0, 202.0, "walk"),
            ("Level8TriggerPoint2", "CarActive", *CAR_DOOR_HOME, "walk"),
            ("Level8TriggerPoint3", "ShopingDrop", *HOSPITAL_CAR_ZONE, "car"),
            ("Level8TriggerPoint4", "UltraMachine", 120.5, -156.5, "walk"),
        ],
        "legs": [
            ("start", "Level8TriggerPoint1"), ("Level8TriggerPoint1", "Level8TriggerPoint2"),
            (HOSPITAL_DROP, "Level8TriggerPoint4"),
        ],
        "markers": [
            ("Level8FootSetp1", "start", "Level8TriggerPoint1"),
            ("Level8FootSetp2", "Level8TriggerPoint1", "Level8TriggerPoint2"),
            ("Level8FootSetp3", HOSPITAL_DROP, "Level8TriggerPoint4"),
        ],
    },
    8: {
        "zones": [
            ("Level9TriggerPoint1", "CarActive", *CAR_DOOR_HOME, "walk"),
            ("Level9TriggerPoint2", "ShopingDrop", *HOSPITAL_CAR_ZONE, "car"),
            ("Level9TriggerPoint3", "Patient", 114.0, -186.5, "walk"),
        ],
        "legs": [("start", "Level9TriggerPoint1"), (HOSPITAL_DROP, "Level9TriggerPoint3")],
        "markers": [
            ("Level9FootSetp1", "start", "Level9TriggerPoint1"),
            ("Level9FootSetp2", HOSPITAL_DROP, "Level9TriggerPoint3"),
        ],
    },
    9: {
        "zones": [
            ("Level10TriggerPoint1", "CarActive", *CAR_DOOR_HOSPITAL, "walk"),
            ("Level10TriggerPoint2", "End", *HOME_CAR_ZONE, "car"),
        ],
        "legs": [("start", "Level10TriggerPoint1")],
        "markers": [
            ("Level10FootSetp1", "start", "Level10TriggerPoint1"),
            ("Level10FootSetp2", HOME_DOOR_OUT, (-88.0, 204.0)),  # no operation lights it
        ],
    },
}
# The second chains on the same zone fields (the content plays them with --chain second,
# or the level panel's chain toggle). Per level: the start pose, each zone field's tag and
# place in that chain (a zone's collider stays the first chain's), the markers' legs, the
# walking legs linted as above, and the objects of the level that only that chain shows
# ("extra", built by level_props). A zone whose tag is None is left untagged: a link of
# the content (ChainLink) acts there instead of the mission script.
OFFICE_CAR = (44.0, 55.0)           # where the father's car waits in the office lot (facing west)
GYM_CAR_ZONE = (166.0, -109.0)      # the gym's drop-off, lit by the pet shop's talk
PET_SHOP_CAR_ZONE = (-236.0, 120.0)
PET_SHOP_COUNTER = (-241.77, 120.02)
SINK_SPOT = (12.063, -6.0)          # where the dishes put her
STOVE_SPOT = (12.063, -7.08)        # where the lunch puts her
DAUGHTER_OUT = (-85.16, 197.9)      # where the mother's sleep hands over to the daughter
SECOND = {
    2: {  # the housework, in the flat
        "start": (4.5, 0.274, -3.0, 90),
        "zones": {
            "Level3TriggerPoint1": ("MotherCloth", 4.0, -0.6),
            "Level3TriggerPoint2": ("VacumePick", 8.0, -9.9),
            "Level3TriggerPoint3": ("WashDish", 12.4, -6.0),
            "Level3TriggerPoint4": ("TrashPick", 4.1, -12.0),
            "Level3TriggerPoint5": ("TrashDrop", 9.0, 4.2),
        },
        "markers": {
            "Level3FootSetp1": ("start", "Level3TriggerPoint1"),
            "Level3FootSetp2": ("Level3TriggerPoint1", "Level3TriggerPoint2"),
            "Level3FootSetp3": ("Level3TriggerPoint2", "Level3TriggerPoint3"),
            "Level3FootSetp4": (SINK_SPOT, "Level3TriggerPoint4"),
        },
        "legs": [("start", "Level3TriggerPoint1"), ("Level3TriggerPoint1", "Level3TriggerPoint2"),
                 ("Level3TriggerPoint2", "Level3TriggerPoint3"), (SINK_SPOT, "Level3TriggerPoint4"),
                 ("Level3TriggerPoint4", "Level3TriggerPoint5")],
    },
    4: {  # the lunch, in the flat's kitchen; the son waits outside
        "start": (4.5, 0.274, -3.0, 90),
        "zones": {
            "Level5TriggerPoint1": ("Lunch", 12.4, -7.6),
            "Level5TriggerPoint2": (None, 11.0, 4.5),
            "Level5TriggerPoint5": ("LunchPick", 12.6, -10.6),
            "Level5TriggerPoint6": ("LunchServe", 7.0, -4.7),
        },
        "markers": {
            "Level5FootSetp1": ("start", "Level5TriggerPoint1"),
            "Level5FootSetp2": (STOVE_SPOT, "Level5TriggerPoint2"),
            "Level5FootSetp3": ("Level5TriggerPoint2", "Level5TriggerPoint5"),
            "Level5FootSetp4": ("Level5TriggerPoint5", "Level5TriggerPoint6"),
        },
        "legs": [("start", "Level5TriggerPoint1"), (STOVE_SPOT, "Level5TriggerPoint2"),
                 ("Level5TriggerPoint2", "Level5TriggerPoint5"), ("Level5TriggerPoint5", "Level5TriggerPoint6")],
    },
    5: {  # the father: school, the pet shop, the gym
        "zones": {
            "Level6TriggerPoint3": ("DogPick", *PET_SHOP_CAR_ZONE),
            # The gym's dance class: a link of the content shows the stage.
            "Level6TriggerPoint4": (None, 150.5, -109.0),
        },
        "markers": {"Level6FootSetp2": (GYM_DROP, "Level6TriggerPoint4")},
        "legs": [(GYM_DROP, "Level6TriggerPoint4")],
        "car_zones": [("GymZone", *GYM_CAR_ZONE)],
    },
    6: {  # the father drives home from the office
        "start": (47.0, 0.274, 50.0, 0),
        "zones": {
            "Level7TriggerPoint1": ("BackHome", 45.0, 52.8),
            "Level7TriggerPoint2": ("Home", *HOME_CAR_ZONE),
        },
        "markers": {"Level7FootSetp1": ("start", "Level7TriggerPoint1")},
        "legs": [("start", "Level7TriggerPoint1")],
        "car_zones": [("Level7TriggerPoint2", *HOME_CAR_ZONE)],
    },
    7: {  # bedtime in the north wing: the mother, then the daughter
        "zones": {
            "Level8TriggerPoint1": ("MotherCloth1", -77.7, 203.0),
            "Level8TriggerPoint2": ("MomSleep", -79.3, 199.3),
            "Level8TriggerPoint3": ("GirlCloth", -93.5, 200.5),
            "Level8TriggerPoint4": ("GirlSleep", -93.5, 186.4),
        },
        "markers": {
            "Level8FootSetp1": ("start", "Level8TriggerPoint1"),
            "Level8FootSetp2": ("Level8TriggerPoint1", "Level8TriggerPoint2"),
            "Level8FootSetp3": ("Level8TriggerPoint3", "Level8TriggerPoint4"),
        },
        "legs": [("start", "Level8TriggerPoint1"), ("Level8TriggerPoint1", "Level8TriggerPoint2"),
                 (DAUGHTER_OUT, "Level8TriggerPoint3"), ("Level8TriggerPoint3", "Level8TriggerPoint4")],
    },
    8: {  # the delivery from the hospital's door
        "start": (101.5, 0.27, -175.0, 90),
        "zones": {"Level9TriggerPoint1": ("ChildBad", 106.8, -174.0)},
        "markers": {
            "Level9FootSetp1": ("start", "Level9TriggerPoint1"),
            "Level9FootSetp2": ("Level9TriggerPoint1", "Level9TriggerPoint3"),
        },
        "legs": [("start", "Level9TriggerPoint1"), ("Level9TriggerPoint1", "Level9TriggerPoint3")],
    },
    9: {  # the baby home: to the cot in the bedroom
        "start": (-86.0, 0.274, 201.0, 90),
        "zones": {"Level10TriggerPoint1": ("DropChildEnd", -79.5, 204.0)},
        "markers": {"Level10FootSetp1": ("start", "Level10TriggerPoint1")},
        "legs": [("start", "Level10TriggerPoint1")],
    },
}


def second_variant(**members):
    return {"second": members}


# The nurse of the delivery walks from the patient's bed to the operation room (its
# trigger stands at (140, -190.5)); her path is linted like a walk.
NURSE_PATH = [(116.0, -189.5), (128.0, -189.5), (139.0, -190.5)]
LEVEL0_LEGS = [
    ((-89.0, 186.5), "TriggerPoint1"), ((-84.42, 187.31), "TriggerPoint2"),
    ((-94.17851, 186.3965), "TriggerPoint3"), (KITCHEN_SPOT, "TriggerPoint4"),
]

# Road-graph spurs: a node in front of every car zone, joined to the street node beside it.
SPURS = [
    ((-82.0, 215.0), (-82.0, 222.0)),   # home driveway
    ((97.5, 87.0), (88.0, 87.0)),       # store lot
    ((97.5, -175.0), (88.0, -175.0)),   # hospital lot
    ((0.0, 120.0), None),               # school gate (on School St)
    ((63.5, -24.0), None),              # pharmacy (on Pharmacy St)
    ((168.0, -109.0), None),            # gym (on Far East Rd)
    ((-236.0, 120.0), None),            # pet shop (end of School St)
    ((44.0, 55.0), (30.0, 55.0)),       # the office lot, where the father's car waits
]
NODE_SPACING = 45.0

# ---------------------------------------------------------------------------------------------
# [SECTION] Output helpers


def num(v):
    v = round(float(v), 4)
    return int(v) if v.is_integer() else v


def vec(*xs):
    return [num(x) for x in xs]


def node(name, pos=None, rot=None, active=True, tag=None, children=None, **members):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    t = {}
    if pos is not None:
        t["pos"] = vec(*pos)
    if rot is not None:
        t["rot"] = vec(*rot)
    if t:
        o["transform"] = t
    o.update(members)
    if children:
        o["children"] = children
    return o


def shape(prim, size, color):
    return {"primitive": prim, "size": vec(*size), "color": color}


def block(name, x, y, z, sx, sy, sz, color, solid=False, rot=None, active=True, prim="box"):
    o = node(name, (x, y, z), rot, active=active, shape=shape(prim, (sx, sy, sz), color))
    if solid:
        o["collider"] = {"shape": "box", "size": vec(sx, sy, sz)}
    return o


def cot(name, x, z, wood, mattress):
    """A baby's cot at (x, z): a base, a mattress whose top is 0.63 m up, and rails at
    its four sides, open to see in from above."""
    parts = [block("Base", 0, 0.3, 0, 0.7, 0.5, 1.0, wood), block("Mattress", 0, 0.6, 0, 0.64, 0.06, 0.94, mattress)]
    for i, side in enumerate((-1, 1)):
        parts.append(block(f"Rail{i}", side * 0.34, 0.85, 0, 0.04, 0.04, 1.0, wood))
        parts.append(block(f"End{i}", 0, 0.75, side * 0.49, 0.7, 0.3, 0.04, wood))
        for j, end in enumerate((-1, 1)):
            parts.append(block(f"Post{i}{j}", side * 0.34, 0.7, end * 0.49, 0.05, 0.3, 0.05, wood))
    return [group(name, parts, pos=(x, 0, z))]


def group(name, children, active=True, pos=None):
    return node(name, pos, active=active, children=children)


def dump(o, indent):
    """One object per line, its children below it."""
    pad = " " * indent
    kids = o.get("children")
    head = {k: v for k, v in o.items() if k != "children"}
    text = json.dumps(head, separators=(", ", ": "))
    if not kids:
        return pad + text
    inner = ",\n".join(dump(c, indent + 2) for c in kids)
    return pad + text[:-1] + ', "children": [\n' + inner + "\n" + pad + "]}"


# ---------------------------------------------------------------------------------------------
# [SECTION] Geometry: the kerb round the drivable ground, cuts where legs cross


def raster(rects):
    cells = set()
    for x1, z1, x2, z2 in rects:
        for i in range(int(math.floor(x1)), int(math.ceil(x2))):
            for j in range(int(math.floor(z1)), int(math.ceil(z2))):
                cells.add((i, j))
    return cells


def kerb_lines(cells):
    """Maximal boundary segments of a cell union: (x1, z1, x2, z2, outward normal)."""
    edges = {}
    for (i, j) in cells:
        if (i, j - 1) not in cells:
            edges.setdefault(("h", j, -1), []).append(i)
        if (i, j + 1) not in cells:
            edges.setdefault(("h", j + 1, 1), []).append(i)
        if (i - 1, j) not in cells:
            edges.setdefault(("v", i, -1), []).append(j)
        if (i + 1, j) not in cells:
            edges.setdefault(("v", i + 1, 1), []).append(j)
    out = []
    for (kind, line, side), ks in sorted(edges.items()):
        ks.sort()
        start = prev = ks[0]
        for k in ks[1:] + [None]:
            if k is not None and k == prev + 1:
                prev = k
                continue
            if kind == "h":
                out.append(((start, line, prev + 1, line), (0, side)))
            else:
                out.append(((line, start, line, prev + 1), (side, 0)))
            if k is not None:
                start = prev = k
    return out


def seg_cross(p, q, a, b):
    """Where segment p-q crosses the axis-aligned segment a-b: (t along p-q, s along a-b, sin)."""
    dx, dz = q[0] - p[0], q[1] - p[1]
    ex, ez = b[0] - a[0], b[1] - a[1]
    den = dx * ez - dz * ex
    if abs(den) < 1e-9:
        return None
    t = ((a[0] - p[0]) * ez - (a[1] - p[1]) * ex) / den
    s = ((a[0] - p[0]) * dz - (a[1] - p[1]) * dx) / den
    if 0 <= t <= 1 and -0.01 <= s <= 1.01:
        ln = math.hypot(dx, dz) * math.hypot(ex, ez)
        return t, s, abs(den) / ln
    return None


def cut(segments, legs, half):
    """Cuts each (name, (x1, z1, x2, z2)) where a leg crosses it; returns the pieces."""
    out = []
    for name, (x1, z1, x2, z2) in segments:
        length = math.hypot(x2 - x1, z2 - z1)
        holes = []
        for p, q in legs:
            c = seg_cross(p, q, (x1, z1), (x2, z2))
            if c:
                t, s, sin = c
                w = (half + 0.05) / max(sin, 0.2)
                holes.append((s * length - w, s * length + w))
        holes.sort()
        pieces, at = [], 0.0
        for h0, h1 in holes:
            if h0 > at:
                pieces.append((at, h0))
            at = max(at, h1)
        if at < length:
            pieces.append((at, length))
        pieces = [(a, b) for a, b in pieces if b - a >= STUB]
        for k, (a, b) in enumerate(pieces):
            u0, u1 = a / length, b / length
            piece = (x1 + (x2 - x1) * u0, z1 + (z2 - z1) * u0, x1 + (x2 - x1) * u1, z1 + (z2 - z1) * u1)
            out.append((name if not holes else f"{name}{chr(65 + k)}", piece, name))
    return out


def wall_box(seg, thick):
    x1, z1, x2, z2 = seg
    cx, cz = (x1 + x2) / 2, (z1 + z2) / 2
    if abs(z2 - z1) < 1e-9:
        return cx, cz, abs(x2 - x1), thick
    return cx, cz, thick, abs(z2 - z1)


def dist_seg_box(p, q, box):
    """Distance between segment p-q and an axis-aligned rectangle (cx, cz, sx, sz), in xz."""
    cx, cz, sx, sz = box
    far = 2.0  # only distances below this matter to the callers
    if (min(p[0], q[0]) > cx + sx / 2 + far or max(p[0], q[0]) < cx - sx / 2 - far or
            min(p[1], q[1]) > cz + sz / 2 + far or max(p[1], q[1]) < cz - sz / 2 - far):
        return far
    best = 1e9
    n = max(2, int(math.hypot(q[0] - p[0], q[1] - p[1]) / 0.05))
    for k in range(n + 1):
        t = k / n
        x, z = p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t
        dx = max(abs(x - cx) - sx / 2, 0)
        dz = max(abs(z - cz) - sz / 2, 0)
        best = min(best, math.hypot(dx, dz))
    return best


# ---------------------------------------------------------------------------------------------
# [SECTION] The plan, put together


class Plan:
    def __init__(self):
        self.zones = {}  # field -> (x, z, kind)
        for lv, d in LEVELS.items():
            for field, tag, x, z, kind in d["zones"]:
                self.zones[field] = (x, z, kind)
        for f, (x, z) in LEVEL0_ZONES.items():
            self.zones[f] = (x, z, "walk")
        self.legs = []  # (label, p, q)
        for p, q in LEVEL0_LEGS:
            self.legs.append(("level 0", self.point(p, 0), self.point(q, 0)))
        for lv, d in LEVELS.items():
            for p, q in d["legs"]:
                self.legs.append((f"level {lv}", self.point(p, lv), self.point(q, lv)))
        for p, q in zip(NURSE_PATH, NURSE_PATH[1:]):
            self.legs.append(("the nurse's path", p, q))
        self.car_zones2 = []  # (label, x, z) of the second chains' car zones
        for lv, d in SECOND.items():
            for p, q in d["legs"]:
                self.legs.append((f"level {lv}, second chain", self.point2(p, lv), self.point2(q, lv)))
            for name, x, z in d.get("car_zones", []):
                self.car_zones2.append((f"{name} (second chain)", x, z))
        self.leg_lines = [(p, q) for _, p, q in self.legs]
        self.cells = raster(drivable_rects())
        lines = kerb_lines(self.cells)
        self.normals = {f"Kerb{i}": n for i, (_, n) in enumerate(lines)}
        self.kerbs = cut([(f"Kerb{i}", seg) for i, (seg, _) in enumerate(lines)], self.leg_lines, GAP_HALF)
        self.walls = {}
        for name, rect, inner, _, _ in BUILDINGS:
            segs = list(inner)
            if rect:
                segs = box_walls(*rect) + segs
            self.walls[name] = cut(segs, self.leg_lines, DOOR_HALF)
        self.graph = self.road_graph()

    def point(self, p, level):
        if p == "start":
            x, _, z, _ = STARTS[level]
            return (x, z)
        if isinstance(p, str):
            x, z, _ = self.zones[p]
            return (x, z)
        return p

    def point2(self, p, level):
        """A point of a second chain: its own start and zone places, else the first's."""
        d = SECOND[level]
        if p == "start":
            x, _, z, _ = d.get("start", STARTS[level])
            return (x, z)
        if isinstance(p, str) and p in d["zones"]:
            _, x, z = d["zones"][p]
            return (x, z)
        return self.point(p, level)

    def kerb_box(self, base, seg):
        nx, nz = self.normals[base]
        cx, cz, sx, sz = wall_box(seg, KERB_THICK)
        return cx + nx * KERB_THICK / 2, cz + nz * KERB_THICK / 2, sx, sz

    def solids(self):
        """Every solid collider of the town as (label, (cx, cz, sx, sz))."""
        out = []
        for name, seg, base in self.kerbs:
            out.append((f"kerb {name}", self.kerb_box(base, seg)))
        for b, pieces in self.walls.items():
            for name, seg, _ in pieces:
                out.append((f"{b} wall {name}", wall_box(seg, 0.15)))
        for name, x, z, sx, _, sz, _, _ in FURNITURE:
            out.append((name, (x, z, sx, sz)))
        for name, (x, z, sx, sz) in self.parked_cars():
            out.append((name, (x, z, sx, sz)))
        return out

    def parked_cars(self):
        cars = [(98.0, 72.0, 0), (98.0, 101.0, 0), (98.0, -157.0, 0), (99.0, -189.0, 0),
                (41.5, 45.0, 0), (41.5, 50.0, 0), (41.5, 60.0, 0), (-238.0, 126.0, 90)]
        out = []
        for i, (x, z, yaw) in enumerate(cars):
            sx, sz = (1.8, 4.2) if yaw == 0 else (4.2, 1.8)
            out.append((f"ParkedCar{i}", (x, z, sx, sz)))
        return out

    def trees(self):
        """Trees on the blocks: along every street, 3 m in from the kerb, every 24 m. They are
        shapes only: the kerb keeps the car off the blocks, and a collider each would cost
        the physics a body per tree."""
        out = []
        for _, a, b in STREETS:
            h = STREET_WIDTH / 2 + 3.0
            if a[1] == b[1]:
                xs = range(int(min(a[0], b[0])) + 12, int(max(a[0], b[0])) - 6, 24)
                pts = [(x, a[1] + s * h) for x in xs for s in (-1, 1)]
            else:
                zs = range(int(min(a[1], b[1])) + 12, int(max(a[1], b[1])) - 6, 24)
                pts = [(a[0] + s * h, z) for z in zs for s in (-1, 1)]
            out += pts
        keep = []
        avoid = [self.building_rects(), [(x1 - 1, z1 - 1, x2 + 1, z2 + 1) for x1, z1, x2, z2 in drivable_rects()]]
        for x, z in out:
            if any(x1 - 1.5 <= x <= x2 + 1.5 and z1 - 1.5 <= z <= z2 + 1.5 for rs in avoid for x1, z1, x2, z2 in rs):
                continue
            if any(dist_seg_box(p, q, (x, z, 1.0, 1.0)) < CLEARANCE + 0.5 for p, q in self.leg_lines):
                continue
            if (x, z) not in keep:
                keep.append((x, z))
        return keep

    def building_rects(self):
        rects = [r for _, r, _, _, _ in BUILDINGS if r] + [(-97.5, 184, -75.5, 206)]
        return rects + [r for _, r, _ in self.filler()]

    def filler(self):
        """Plain buildings that fill the blocks: (name, rect, colour)."""
        out = [
            ("HouseW1", (-130, 180, -112, 200), "#d7ccc8"), ("HouseW2", (-155, 180, -137, 200), "#c5cae9"),
            ("HouseE1", (-68, 182, -66, 184), "#ffffff"),
            ("Shops1", (-50, 60, -20, 90), "#ffe082"), ("Shops2", (-50, 20, -20, 50), "#b3e5fc"),
            ("Flats1", (40, 150, 70, 190), "#cfd8dc"), ("Flats2", (100, 140, 140, 190), "#f8bbd0"),
            ("Depot", (100, 10, 150, 50), "#bcaaa4"), ("Library", (-50, -100, -10, -60), "#c8e6c9"),
            ("Clinic", (40, -120, 70, -80), "#b2dfdb"), ("Warehouse", (-50, -190, -10, -150), "#d7ccc8"),
            ("Cinema", (40, -190, 75, -150), "#ffccbc"), ("Bakery", (-200, 130, -180, 145), "#ffe0b2"),
            ("Garage", (-150, 130, -130, 150), "#b0bec5"),
        ]
        return out

    def road_graph(self):
        nodes, index, edges = [], {}, set()

        def add(p):
            p = (round(p[0], 2), round(p[1], 2))
            if p not in index:
                index[p] = len(nodes)
                nodes.append(p)
            return index[p]

        # every street: its ends, every junction on it, the spur points on it, and nodes between
        xs = sorted({a[0] for _, a, b in STREETS if a[0] == b[0]})
        zs = sorted({a[1] for _, a, b in STREETS if a[1] == b[1]})
        for _, a, b in STREETS:
            horiz = a[1] == b[1]
            lo, hi = (min(a[0], b[0]), max(a[0], b[0])) if horiz else (min(a[1], b[1]), max(a[1], b[1]))
            stops = {lo, hi}
            for _, a2, b2 in STREETS:
                if horiz and a2[0] == b2[0] and min(a2[1], b2[1]) <= a[1] <= max(a2[1], b2[1]) and lo <= a2[0] <= hi:
                    stops.add(a2[0])
                if not horiz and a2[1] == b2[1] and min(a2[0], b2[0]) <= a[0] <= max(a2[0], b2[0]) and lo <= a2[1] <= hi:
                    stops.add(a2[1])
            for s, e in SPURS:
                for p in ([s] if e is None else [e]):
                    if horiz and p[1] == a[1] and lo <= p[0] <= hi:
                        stops.add(p[0])
                    if not horiz and p[0] == a[0] and lo <= p[1] <= hi:
                        stops.add(p[1])
            stops = sorted(stops)
            full = []
            for u, v in zip(stops, stops[1:]):
                n = max(1, int(math.ceil((v - u) / NODE_SPACING)))
                full += [u + (v - u) * k / n for k in range(n)]
            full.append(stops[-1])
            ids = [add((c, a[1]) if horiz else (a[0], c)) for c in full]
            for i, j in zip(ids, ids[1:]):
                edges.add((min(i, j), max(i, j)))
        for s, e in SPURS:
            if e is not None:
                i, j = add(s), add(e)
                edges.add((min(i, j), max(i, j)))
        return nodes, sorted(edges)

    # -- lint ---------------------------------------------------------------------------------

    def lint(self):
        problems = []
        solids = self.solids()
        for label, p, q in self.legs:
            for name, box in solids:
                d = dist_seg_box(p, q, box)
                if d < CLEARANCE:
                    problems.append(f"{label}: the walk from {fmt(p)} to {fmt(q)} passes {d:.2f} from {name}")
        nodes, edges = self.graph
        for i, j in edges:
            a, b = nodes[i], nodes[j]
            n = int(math.hypot(b[0] - a[0], b[1] - a[1]) / 0.5) + 1
            for k in range(n + 1):
                x = a[0] + (b[0] - a[0]) * k / n
                z = a[1] + (b[1] - a[1]) * k / n
                if (int(math.floor(x)), int(math.floor(z))) not in self.cells:
                    problems.append(f"road graph: edge {fmt(a)}-{fmt(b)} leaves the drivable ground at {fmt((x, z))}")
                    break
        car_zones = [(f, x, z) for f, (x, z, kind) in self.zones.items() if kind == "car"] + self.car_zones2
        for field, x, z in car_zones:
            near = min(math.hypot(nx - x, nz - z) for nx, nz in nodes)
            if near > 6:
                problems.append(f"{field}: no road-graph node within 6 m (nearest {near:.1f} m)")
            if (int(math.floor(x)), int(math.floor(z))) not in self.cells:
                problems.append(f"{field}: a car zone off the drivable ground at {fmt((x, z))}")
        return problems


def fmt(p):
    return f"({p[0]:g}, {p[1]:g})"


# ---------------------------------------------------------------------------------------------
# [SECTION] Scene objects


WALK_ZONE_COLLIDER = {"shape": "box", "size": [1.6, 2.2, 1.6], "center": [0, 1.1, 0], "trigger": True}


def zone_obj(field, tag, x, z, kind, active):
    if kind == "car":
        col = {"shape": "box", "size": [4, 3, 4], "center": [0, 1.5, 0], "trigger": True}
        ring = shape("plane", (4, 1, 4), "#ffd54f80")
    else:
        col = dict(WALK_ZONE_COLLIDER)
        ring = shape("plane", (1.6, 1, 1.6), "#ffd54f80")
    return node(field, (x, 0, z), tag=tag, active=active, collider=col,
                children=[node("Glow", (0, 0.02, 0), shape=ring)])


def marker_obj(field, p, q, active):
    x = p[0] + (q[0] - p[0]) * 0.4
    z = p[1] + (q[1] - p[1]) * 0.4
    yaw = math.degrees(math.atan2(q[0] - p[0], q[1] - p[1]))
    steps = [node(f"Step{i}", (dx, 0, dz), shape=shape("plane", (0.16, 1, 0.32), "#ffd54f"))
             for i, (dx, dz) in enumerate([(-0.12, -0.45), (0.12, 0.0), (-0.12, 0.45)])]
    return node(field, (x, 0.01, z), (0, round(yaw, 1), 0), active=active, children=steps)


# How each kind of person looks (the "figure" component: docs/content.md): build, clothes,
# hair. Told apart at a glance: the mother pink and pregnant, the husband in a suit and
# tie, the nurse in teal scrubs, the doctor in a white coat, the clerks in aprons of
# their shop's colour.
LOOKS = {
    "mother": dict(build="woman", top="#e57fa0", bottom="#4a4e69", hair="#5d4037", belly=0.6),
    "husband": dict(build="man", top="#457b9d", bottom="#263238", hair="#212121", skin="#e0ac69", tie="#b71c1c"),
    "son": dict(build="boy", top="#277da1", bottom="#34495e", hair="#3e2723", cap="#1565c0"),
    "daughter": dict(build="girl", top="#f9c74f", bottom="#f3722c", hair="#f3722c", skirt=True),
    "child": dict(build="boy", top="#43aa8b", bottom="#3d405b", hair="#3e2723", height=1.15),
    "baby": dict(build="baby", top="#fff3e0", bottom="#fff3e0", hair="#ffe0b2"),
    "nurse": dict(build="woman", top="#4db6ac", bottom="#4db6ac", hair="#4e342e", hair_style="bun"),
    "doctor": dict(build="man", top="#90caf9", bottom="#37474f", hair="#616161", coat="#fafafa", skin="#c68642"),
    "clerk": dict(build="man", top="#a5d6a7", bottom="#3e2723", hair="#3e2723", coat="#2e7d32", height=1.75),
    "cashier": dict(build="woman", top="#ffcc80", bottom="#5d4037", hair="#212121", coat="#c62828",
                    hair_style="bun"),
    "teacher": dict(build="woman", top="#8e7dbe", bottom="#4e342e", hair="#4e342e", skirt=True,
                    hair_style="short"),
}


def look_of(who, **more):
    d = dict(LOOKS[who])
    d.update(more)
    return d


def figure(name, x, z, yaw=0, who="mother", active=True, lying=False, y=0.0, tag=None, **more):
    """A person: the figure component expands into head, body, arms and legs at load."""
    rot = (0, yaw, 0) if not lying else (-90, yaw, 0)
    return node(name, (x, y, z), rot, active=active, tag=tag, figure=look_of(who, **more))


def camera_obj(name, pos, rot, active=False, depth=1):
    return node(name, pos, rot, active=active, camera={"fov": 55, "depth": depth})


def look(frm, at):
    """Euler angles (x, y, 0) of a camera at `frm` looking at `at` (+z forward)."""
    dx, dy, dz = at[0] - frm[0], at[1] - frm[1], at[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    return (round(pitch, 2), round(yaw, 2), 0)


def cam_at(name, frm, at, active=False, depth=1):
    return camera_obj(name, frm, look(frm, at), active, depth)


def town_objects(plan):
    objs = []
    # roads
    roads = []
    for name, a, b in STREETS:
        x1, z1, x2, z2 = street_rect(a, b)
        roads.append(block(name, (x1 + x2) / 2, 0.01, (z1 + z2) / 2, x2 - x1, 1, z2 - z1, "#4a4a4a", prim="plane"))
        if a[1] == b[1]:
            roads.append(block(name + "Line", (x1 + x2) / 2, 0.02, a[1], x2 - x1 - 10, 1, 0.2, "#f5f5f5", prim="plane"))
        else:
            roads.append(block(name + "Line", a[0], 0.02, (z1 + z2) / 2, 0.2, 1, z2 - z1 - 10, "#f5f5f5", prim="plane"))
    for name, (x1, z1, x2, z2) in LOTS:
        roads.append(block(name, (x1 + x2) / 2, 0.015, (z1 + z2) / 2, x2 - x1, 1, z2 - z1, "#5b5b5b", prim="plane"))
    objs.append(group("Roads", roads))
    kerbs = []
    for name, seg, base in plan.kerbs:
        cx, cz, sx, sz = plan.kerb_box(base, seg)
        kerbs.append(block(name, cx, KERB_HEIGHT / 2, cz, sx, KERB_HEIGHT, sz, "#9e9e9e", solid=True))
    objs.append(group("Kerbs", kerbs))
    nodes, edges = plan.graph
    objs.append(node("RoadGraph", road_graph={"nodes": [vec(x, 0, z) for x, z in nodes],
                                              "edges": [list(e) for e in edges]}))
    # buildings
    for name, rect, _, wall_colour, floor_colour in BUILDINGS:
        parts = []
        if rect:
            x1, z1, x2, z2 = rect
            parts.append(block("Floor", (x1 + x2) / 2, 0.012, (z1 + z2) / 2, x2 - x1, 1, z2 - z1, floor_colour,
                               prim="plane"))
        else:
            # the whole house; level 0 lays its own floor of the same colour over the ground floor
            parts.append(block("Floor", -86.5, 0.004, 195.0, 22.0, 1, 22.0, floor_colour, prim="plane"))
            parts.append(block("Yard", -86.0, 0.003, 208.0, 23.0, 1, 4.0, "#7cb342", prim="plane"))
        for wname, seg, _ in plan.walls[name]:
            cx, cz, sx, sz = wall_box(seg, 0.15)
            parts.append(block(wname, cx, WALL_H / 2, cz, sx, WALL_H, sz, wall_colour, solid=True))
        for fname, x, z, sx, sy, sz, colour, b in FURNITURE:
            if b == name:
                parts.append(block(fname, x, sy / 2, z, sx, sy, sz, colour, solid=True))
        parts += ROOM_DECOR.get(name, [])
        objs.append(group(name, parts))
    fill = []
    for name, (x1, z1, x2, z2), colour in plan.filler():
        h = 6 + (abs(hash(name)) % 1) + (len(name) % 4) * 2
        fill.append(block(name, (x1 + x2) / 2, h / 2, (z1 + z2) / 2, x2 - x1, h, z2 - z1, colour, solid=True))
    objs.append(group("Blocks", fill))
    trees = []
    for i, (x, z) in enumerate(plan.trees()):
        trees.append(node(f"Tree{i}", (x, 0, z), children=[
            node("Trunk", (0, 1.2, 0), shape=shape("cylinder", (0.4, 2.4, 0.4), "#6d4c41")),
            node("Crown", (0, 3.2, 0), shape=shape("sphere", (2.6, 2.6, 2.6), "#388e3c"))]))
    objs.append(group("Trees", trees))
    cars = []
    colours = ["#1e88e5", "#fdd835", "#8e24aa", "#43a047", "#6d4c41", "#546e7a", "#00897b", "#9e9e9e"]
    for i, (name, (x, z, sx, sz)) in enumerate(plan.parked_cars()):
        yaw = 0 if sx < sz else 90
        cars.append(node(name, (x, 0, z), (0, yaw, 0), collider={"shape": "box", "size": [1.8, 1.4, 4.2],
                                                                 "center": [0, 0.7, 0]},
                         children=[node("Body", (0, 0.6, 0), shape=shape("box", (1.8, 1.0, 4.2), colours[i % 8])),
                                   node("Cabin", (0, 1.35, -0.3), shape=shape("box", (1.6, 0.6, 2.2), "#263238"))]))
    objs.append(group("ParkedCars", cars))
    return [node("Town", children=objs)]




def decor():
    """Shapes without colliders that make the rooms read as rooms."""
    d = {}
    d["House"] = [
        block("Sofa", -86.3, 0.4, 199.5, 1.0, 0.8, 2.4, "#6d4c41"),
        block("Tv", -89.85, 1.3, 199.5, 0.08, 0.8, 1.4, "#212121"),
        block("HallTable", -87.0, 0.45, 203.4, 1.2, 0.9, 0.6, "#a1887f"),
        block("Phone", -87.0, 0.95, 203.4, 0.25, 0.1, 0.18, "#263238"),
        block("Bathtub", -95.5, 0.3, 203.5, 3.0, 0.6, 1.4, "#e3f2fd"),
        block("KidsSink", -96.9, 0.8, 199.0, 0.6, 0.15, 0.8, "#eceff1"),
        block("Bed", -77.5, 0.3, 199.5, 2.0, 0.6, 2.4, "#7986cb"),
        block("Pillow", -77.5, 0.65, 198.6, 1.6, 0.15, 0.5, "#ffffff"),
        block("Wardrobe", -76.1, 1.0, 202.8, 0.9, 2.0, 2.4, "#8d6e63"),
        block("Cot", -79.5, 0.4, 205.2, 1.0, 0.8, 0.7, "#fff9c4"),
        block("FrontPath", -86.0, 0.005, 208.0, 2.0, 1, 4.0, "#bdbdbd", prim="plane"),
    ]
    d["Store"] = ([block(f"Goods{i}", 121.0 + (i % 5) * 2.2 - 4.4, 1.9, 92.0 + (i // 5) * 4, 1.6, 0.4, 0.8,
                         ["#e53935", "#fb8c00", "#43a047", "#1e88e5", "#fdd835"][i % 5]) for i in range(15)] +
                  [block("Sign", 103.9, 3.4, 87.0, 0.2, 0.8, 6.0, "#2e7d32"),
                   figure("Cashier", 111.0, 75.8, 0, "cashier")])
    d["Hospital"] = [
        block("Sign", 104.9, 3.4, -175.0, 0.2, 0.8, 6.0, "#c62828"),
        figure("Receptionist", 111.3, -178.4, 0, "nurse"),
        block("ScanBed", 122.5, 0.45, -155.5, 0.9, 0.9, 2.2, "#b0bec5"),
        block("ScanMachine", 124.3, 0.9, -154.5, 0.8, 1.8, 0.8, "#eceff1"),
        block("DoctorDesk", 131.0, 0.4, -176.0, 1.4, 0.8, 2.4, "#8d6e63"),
        figure("Doctor", 133.0, -176.0, -90, "doctor"),
        block("PatientBed", 114.0, 0.45, -191.5, 1.0, 0.9, 2.2, "#b0bec5"),
        block("OperationTable", 141.0, 0.5, -190.5, 1.0, 1.0, 2.2, "#80cbc4"),
    ] + cot("Cot", 144.0, -188.0, "#bcaaa4", "#e3f2fd")
    d["Pharmacy"] = [block("Sign", 63.8, 3.4, -34.9, 6.0, 0.8, 0.2, "#2e7d32"),
                     block("MedicineShelf", 63.8, 1.0, -51.4, 10.0, 2.0, 0.6, "#a5d6a7"),
                     figure("Pharmacist", 63.8, -46.0, 0, "clerk")]
    d["School"] = [block("Sign", 0.0, 3.4, 134.9, 8.0, 0.8, 0.2, "#1565c0"),
                   block("Flag", 8.0, 3.0, 131.0, 0.1, 6.0, 0.1, "#eeeeee"),
                   figure("Teacher", -3.0, 131.5, 180, "teacher"),
                   figure("Pupil1", -5.0, 133.0, 90, "child"), figure("Pupil2", 5.5, 133.5, -90, "child")]
    d["Gym"] = [block("Sign", 155.1, 3.4, -109.0, 0.2, 0.8, 6.0, "#6a1b9a"),
                block("Mats", 145.0, 0.05, -109.0, 6.0, 0.1, 8.0, "#7e57c2"),
                node("DropOff", (GYM_DROP[0], -0.01, GYM_DROP[1]), (0, -90, 0))]
    d["PetShop"] = [block("Sign", -243.9, 3.4, 120.0, 0.2, 0.8, 6.0, "#ef6c00"),
                    block("Counter", -248.0, 0.55, 120.0, 0.8, 1.1, 4.0, "#a1887f"),
                    block("Dog", -247.0, 0.3, 116.0, 0.8, 0.5, 0.4, "#8d6e63"),
                    figure("PetShopKeeper", -249.2, 120.0, 90, "clerk")]
    d["Flat"] = [block("Sink", 13.6, 0.9, -6.0, 0.6, 0.2, 1.0, "#eceff1"),
                 block("Wardrobe", 2.6, 1.0, -0.6, 0.9, 2.0, 2.0, "#8d6e63"),
                 block("Worktop", 14.2, 0.45, -7.0, 0.8, 0.9, 4.0, "#bcaaa4"),
                 block("Table", 7.0, 0.4, -6.0, 1.6, 0.8, 1.0, "#8d6e63"),
                 block("TrashBin", 3.0, 0.4, -12.5, 0.6, 0.8, 0.6, "#616161")]
    d["Office"] = [block("Desk", 51.0, 0.4, 80.0, 2.0, 0.8, 1.0, "#8d6e63")]
    return d


ROOM_DECOR = decor()

# ---------------------------------------------------------------------------------------------
# [SECTION] Mini-games and the level timer
#
# The vacuum game (level 2's housework, in the flat): the cleaner in her hands (HANDS) and
# the rubbish. A trigger only meets what moves, so each piece lies on a kinematic body, its
# collider a flat slab that a walker steps over (too low to stop her). The harness's `walk`
# to a piece ends when the piece is taken up within reach of her (her radius and half the
# slab's diagonal), so the head reaches no further forward than her radius.

# The character stands 0.274 above the ground (the level starts put her there and she
# floats at that height), so the head reaches down below her origin to the floor; it
# stays within her reach in front, so that the piece she walks to goes while she is at it.
VACUUM_HEAD = {"shape": "box", "size": [0.6, 0.6, 0.2], "center": [0, 0.0, 0.1], "trigger": True}
RUBBISH = [  # 12 pieces: the game needs eleven
    (6.0, -9.0), (8.0, -8.0), (10.0, -9.0), (11.0, -11.0), (9.0, -12.5), (6.0, -12.0),
    (4.5, -10.0), (4.5, -7.0), (6.0, -5.0), (8.0, -3.5), (10.0, -5.0), (11.5, -2.0),
]
RUBBISH_COLOURS = ["#8d6e63", "#9e9e9e", "#ffb74d", "#a1887f"]


def rubbish():
    pieces = []
    for i, (x, z) in enumerate(RUBBISH):
        c = RUBBISH_COLOURS[i % len(RUBBISH_COLOURS)]
        pieces.append(node(f"Piece{i}", (x, 0, z), (0, 37 * i % 90, 0), tag="Wasteted",
                           rigidbody={"kinematic": True, "gravity": False},
                           collider={"shape": "box", "size": [1.0, 0.04, 1.0], "center": [0, 0.02, 0]},
                           shape=shape("box", (0.35, 0.12, 0.25), c)))
    return group("Rubbish", pieces)


# The level timer: on the levels with a time limit, a HUD label of their own above the
# task list, in the top left corner (the top centre is the banner's). The limits are generous (a person walking and driving at ease meets them);
# `timeToCompleteLevels` is indexed by the level index, and only the entry of the level
# that carries the timer is read.
TIME_LIMITS = {1: 480, 8: 300}


def level_timer(level):
    times = [TIME_LIMITS.get(i, 600) for i in range(10)]
    here = f"/Levels/Level{level}/LevelTimer"
    return node("LevelTimer", rect={"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]}, canvas={"sort": 0},
                scripts=[{"type": "TimeController", "timecounterText": here + "/Box/Time",
                          "timeToCompleteLevels": times, "FailPenal": "/Canvas/FailPenal"}],
                children=[node("Box", rect={"anchor": [0, 1, 0, 1], "pivot": [0, 1], "size": [220, 64],
                                            "pos": [16, -16]},
                               image={"color": "#000000a0"},
                               children=[node("Time", rect={"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]},
                                              text={"text": "", "size": 40, "color": "#ffffff",
                                                    "align": "center"})])])


# The dance game, in the gym: the dancer on the stage with a camera on it, and on a canvas
# of its own the four hold buttons and the bar in its frame. The stage is hidden until
# a task shows it; its script starts then.
DANCES = [  # button field, label, press, release, colour
    ("jazzButton", "JAZZ", "JazzDancePress", "JazzDancePressUp", "#8e24aa"),
    ("flokButton", "FOLK", "FLOKDANCEPress", "FLOKDANCEPressUp", "#00796b"),
    ("hiphopButton", "HIP-HOP", "HipHopDancePress", "HipHopDancePressUp", "#c62828"),
    ("irishButton", "IRISH", "IRISHDANCEPress", "IRISHDANCEPressUp", "#2e7d32"),
]
DANCE_STAGE = (145.0, -109.0)


def dance_stage():
    here = "/Levels/Level5/DanceStage"
    x, z = DANCE_STAGE
    dancer = figure("Dancer", x, z, 180, "son")  # the child dropped at the gym
    dancer["animator"] = {"states": ["HumanoidIdle", "jazz", "Flok", "Hiphop", "irish"], "default": "HumanoidIdle"}
    buttons = []
    for i, (field, label, down, up, colour) in enumerate(DANCES):
        bind = {"target": here, "script": "Dance"}
        buttons.append(node(field, rect={"anchor": [0.5, 0, 0.5, 0], "pivot": [0.5, 0], "size": [200, 110],
                                         "pos": [-330 + 220 * i, 24]},
                            image={"color": colour + "e0"},
                            button={"onDown": [dict(bind, op=down)], "onUp": [dict(bind, op=up)]},
                            children=[node("Label", rect={"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]},
                                           text={"text": label, "size": 28, "color": "#ffffff",
                                                 "align": "center"})]))
    bar = node("FillObject", active=False,
               rect={"anchor": [0.5, 0, 0.5, 0], "pivot": [0.5, 0], "size": [520, 40], "pos": [0, 160]},
               image={"color": "#000000b0"},
               children=[node("FillingBar", rect={"anchor": [0, 0, 1, 1], "offset": [4, 4, 4, 4]},
                              image={"color": "#ffca28", "fill": 0, "fillMethod": "horizontal"})])
    # What to do, above the bar for as long as the game lasts.
    hint = node("Hint", rect={"anchor": [0.5, 0, 0.5, 0], "pivot": [0.5, 0], "size": [760, 44], "pos": [0, 212]},
                image={"color": "#00000080"},
                children=[node("Label", rect={"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]},
                               text={"text": "Hold a dance button until its bar is full", "size": 26,
                                     "color": "#ffffff", "align": "center"})])
    script = {"type": "Dance", "PlayerDance": here + "/Dancer", "FillObject": here + "/Hud/FillObject",
              "FillingBar": here + "/Hud/FillObject/FillingBar"}
    for field, *_ in DANCES:
        script[field] = f"{here}/Hud/{field}"
    return node("DanceStage", active=False, scripts=[script], children=[
        block("Stage", x, 0.1, z, 6.0, 0.2, 4.0, "#6a1b9a"),
        dancer,
        # To the stage's left, so that the child dances right of the HUD's task panels.
        cam_at("DanceCamera", (x - 1.8, 2.0, z - 4.8), (x - 1.8, 0.8, z), active=True, depth=2),
        node("Hud", rect={"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]}, canvas={"sort": 1},
             children=buttons + [bar, hint]),
    ])


# ---------------------------------------------------------------------------------------------
# [SECTION] Level objects


def marker_pose(p, q):
    x = p[0] + (q[0] - p[0]) * 0.4
    z = p[1] + (q[1] - p[1]) * 0.4
    yaw = math.degrees(math.atan2(q[0] - p[0], q[1] - p[1]))
    return vec(x, 0.01, z), vec(0, round(yaw, 1), 0)


def level_objects(plan):
    out = []
    for lv in range(1, 10):
        d = LEVELS[lv]
        two = SECOND.get(lv, {"zones": {}, "markers": {}})
        zones = []
        for i, (f, t, x, z, k) in enumerate(d["zones"]):
            o = zone_obj(f, t, x, z, k, i == 0)
            if f in two["zones"]:
                t2, x2, z2 = two["zones"][f]
                o["chain"] = second_variant(tag=t2 or "", transform={"pos": vec(x2, 0, z2)})
                o.setdefault("children", []).extend(ZONE_LINKS.get(f, []))
            zones.append(o)
        markers = []
        for i, (f, p, q) in enumerate(d["markers"]):
            o = marker_obj(f, plan.point(p, lv), plan.point(q, lv), i == 0)
            if f in two["markers"]:
                p2, q2 = two["markers"][f]
                pos, rot = marker_pose(plan.point2(p2, lv), plan.point2(q2, lv))
                o["chain"] = second_variant(transform={"pos": pos, "rot": rot})
            markers.append(o)
        children = [group("Zones", zones), group("Footsteps", markers)] + LEVEL_PROPS.get(lv, [])
        out.append(node(f"Level{lv}", active=False, children=children))
    return out


# ---------------------------------------------------------------------------------------------
# [SECTION] Level 3: the scan


SCAN_SECONDS = 8.0


def scan_machine_animator():
    """The scan machine's controller, off in the scene: the scan runs on it and, at
    its end, hands back to the mission script."""
    return {"states": ["Scan"], "enabled": False,
            "clips": [{"name": "Scan", "state": "Scan", "length": SCAN_SECONDS, "loop": False,
                       "events": [{"time": SCAN_SECONDS, "target": "/Player", "script": "PlayerHandler",
                                   "op": "UltraMachineFunctionOut"}]}]}


# Level 7: the ultrasound. The picture button turns UltraMachineCamera to the pose the
# mission script gives it; the machine's monitor stands on a cart in that view, right of
# the centre (clear of the task list on the left and of the text note below), square to
# the camera. Its screen is dark until the scan picture (UltraMachineAnim) comes on it.
ULTRA_PIC_CAMERA = ((119.56, 1.92, -161.01), (21.519, 27.97, 0.91))
ULTRA_MONITOR_AT = (0.55, 0.06, 1.4)  # in the camera's frame: right, up, ahead
ULTRA_PICTURE_SECONDS = 6.0


def rotate(euler, v):
    """v turned by the engine's Euler angles: about z, then x, then y (fixed axes)."""
    x, y, z = (math.radians(a) for a in euler)
    v = (v[0] * math.cos(z) - v[1] * math.sin(z), v[0] * math.sin(z) + v[1] * math.cos(z), v[2])
    v = (v[0], v[1] * math.cos(x) - v[2] * math.sin(x), v[1] * math.sin(x) + v[2] * math.cos(x))
    return (v[0] * math.cos(y) + v[2] * math.sin(y), v[1], -v[0] * math.sin(y) + v[2] * math.cos(y))


def ultrasound_picture():
    """A drawn scan picture, face on to -z: the grey fan of the probe on a black screen,
    the dark sac in it and the baby curled up inside, lying on its side."""
    apex = (0.0, 0.2)
    fan = []
    for i, a in enumerate(range(-36, 37, 8)):
        r = math.radians(a)
        fan.append(block(f"Fan{i}", apex[0] + 0.2 * math.sin(r), apex[1] - 0.2 * math.cos(r), -0.004,
                         0.075, 0.4, 0.002, "#6b6b6b", rot=(0, 0, a)))
    speckle = [block(f"Speckle{i}", x, y, -0.006, 0.03, 0.012, 0.002, "#9a9a9a")
               for i, (x, y) in enumerate([(-0.12, -0.12), (0.13, -0.1), (-0.05, -0.15), (0.08, 0.05),
                                           (-0.09, 0.06), (0.15, -0.15)])]
    def flat(name, pos, turn, prim, size, color):  # a round shape pressed flat onto the screen
        o = node(name, pos, (0, 0, turn), shape=shape(prim, size, color))
        o["transform"]["scale"] = vec(1, 1, 0.02)
        return o

    baby = [
        flat("Sac", (0.0, -0.05, -0.008), 90, "capsule", (0.2, 0.34, 0.2), "#141414"),
        flat("Head", (-0.085, -0.025, -0.014), 0, "sphere", (0.105, 0.105, 0.105), "#e0e0e0"),
        flat("Body", (0.03, -0.06, -0.014), 70, "capsule", (0.085, 0.17, 0.085), "#d0d0d0"),
        flat("Arm", (-0.035, -0.07, -0.017), 20, "capsule", (0.028, 0.075, 0.028), "#bdbdbd"),
        flat("Leg", (0.075, -0.095, -0.017), -30, "capsule", (0.034, 0.1, 0.034), "#bdbdbd"),
    ]
    marks = [block("Scale", -0.31, -0.02, -0.006, 0.006, 0.3, 0.002, "#ffffff")] + [
        block(f"Label{i}", -0.3 + 0.045 * i, 0.205, -0.006, 0.03, 0.014, 0.002, "#9e9e9e") for i in range(3)]
    return [block("Screen", 0, 0, -0.001, 0.7, 0.48, 0.002, "#050505")] + fan + speckle + baby + marks


def ultrasound_monitor():
    (cx, cy, cz), rot = ULTRA_PIC_CAMERA
    dx, dy, dz = rotate(rot, ULTRA_MONITOR_AT)
    at = (cx + dx, cy + dy, cz + dz)
    return [
        node("UltraMonitor", at, rot, children=[block("Frame", 0, 0, 0.03, 0.78, 0.56, 0.05, "#263238"),
                                                block("Glass", 0, 0, 0.004, 0.7, 0.48, 0.002, "#101418")]),
        block("UltraCart", at[0], (at[1] - 0.3) / 2, at[2] + 0.1, 0.05, at[1] - 0.3, 0.05, "#90a4ae"),
        block("UltraCartBase", at[0], 0.05, at[2] + 0.1, 0.6, 0.1, 0.5, "#78909c"),
        # The scan picture plays for 6 s once shown; its end hands back to the mission.
        node("UltraMachineAnim", at, rot, active=False, children=ultrasound_picture(),
             animator={"states": ["Scan"], "default": "Scan",
                       "clips": [{"name": "ScanPicture", "state": "Scan", "length": ULTRA_PICTURE_SECONDS,
                                  "events": [{"time": ULTRA_PICTURE_SECONDS, "target": "/Player",
                                              "script": "PlayerHandler", "op": "UltraPicComplete"}]}]}),
    ]


def level_props():
    p = {}
    p[1] = [
        group("ChildSetting", [figure("DaughterWaiting", -86.3, 200.6, -90, "daughter"),
                               block("SchoolBags", -88.6, 0.2, 204.6, 0.9, 0.4, 0.4, "#3949ab")]),
        figure("SchoolDummyChild", 1.5, 128.0, 180, "son", active=False),
        node("DummyTrolly", (107.5, 0, 89.5), (0, 90, 0), children=trolley()),
        level_timer(1),
    ]
    p[2] = [
        node("DummyVacumeclener", (8.0, 0, -11.0), children=[block("Body", 0, 0.25, 0, 0.4, 0.5, 0.6, "#e53935")]),
        cam_at("KitchenCameraFocus", (10.5, 2.2, -4.0), (13.6, 1.0, -6.0)),
        block("DummyWashDish", 14.2, 0.95, -8.0, 0.5, 0.1, 0.5, "#ffffff", active=False),
        block("SinkWashDish", 13.6, 1.0, -6.0, 0.5, 0.15, 0.5, "#bdbdbd"),
        block("PickDummyTrash", 3.0, 0.9, -12.5, 0.5, 0.4, 0.5, "#37474f"),
        block("DropDummyTrash", 10.0, 0.25, 4.0, 0.5, 0.5, 0.5, "#37474f", active=False),
        group("CameraViewNurse", [talk_marker("Pose0", (111.3, 1.9, -173.0), (111.3, 1.4, -178.4)),
                                  talk_marker("Pose1", (111.3, 1.9, -180.0), (111.3, 1.4, -175.1))]),
        figure("HospitalDummyMom", 129.3, -176.0, 90, "mother", active=False),
        rubbish(),
    ]
    p[3] = [
        cam_at("DummyUltraCamera", (118.0, 2.4, -160.5), (122.5, 0.8, -155.5)),
        cam_at("DummyUltraMachineCamera", (124.3, 2.0, -157.0), (122.5, 0.8, -155.5)),
        figure("DummyLayingMother", 122.5, -155.5, 0, "mother", active=False, lying=True, y=1.0),
        figure("UltraBedMother", 122.5, -155.5, 0, "mother", active=False, lying=True, y=1.0),
        figure("DummyOuterMoherMachine", 121.3, -155.5, 90, "mother", active=False),
        node("CutSceneUltraMachine", (124.3, 1.9, -154.5), animator=scan_machine_animator(),
             children=[block("Probe", 0, 0.1, 0, 0.3, 0.2, 0.3, "#4fc3f7")]),
        figure("AfterUltraHospitalDummyMom", 129.3, -176.0, 90, "mother", active=False),
    ]
    p[4] = [
        block("DropLunchTeray", 7.0, 0.83, -6.0, 0.5, 0.05, 0.35, "#c68642", active=False),
        figure("ChildTableDummy", 7.0, -7.0, 0, "son", active=False),
        cam_at("KitchenLunchCamera", (10.5, 2.2, -4.5), (13.6, 1.0, -7.0)),
        block("FirePot", 14.2, 1.05, -7.08, 0.35, 0.25, 0.35, "#424242", active=False),
        figure("DummyCarChild", 12.0, 4.5, 0, "son", active=False),
        figure("PhoneHusband", 51.0, 81.0, 180, "husband", active=False),
        cam_at("HusbandCamera", (51.0, 2.0, 77.5), (51.0, 1.5, 81.0)),
        group("PharmacyCameraPosition", [talk_marker("Pose0", (63.8, 1.9, -40.5), (63.8, 1.5, -46.0)),
                                         talk_marker("Pose1", (63.8, 1.9, -45.0), (63.8, 1.5, -42.97))]),
    ]
    p[5] = [
        figure("ChildDummyPick", 1.5, 128.0, 180, "son"),
        figure("ChildDummyDrop", -86.5, 207.5, 180, "son", active=False),
        dance_stage(),
    ]
    p[6] = [
        figure("DietMother", -89.5, 194.6, 180, "mother", active=False),
        group("SleepCutScene", [cam_at("Camera", (-79.5, 2.4, 203.5), (-77.5, 0.6, 199.5), active=True),
                                figure("SleepingMother", -77.5, 199.8, 180, "mother", lying=True, y=0.9)],
              active=False),
        node("MotherExcersice", (-89.73, 0.323, 191.49), (0, -90, 0), active=False,
             animator={"params": ["First", "Second", "Third"], "states": ["Idle", "Exercise", "Lifting", "Stretching"],
                       "default": "Idle",
                       "transitions": [{"param": "First", "value": True, "state": "Exercise"},
                                       {"param": "Second", "value": True, "state": "Lifting"},
                                       {"param": "Third", "value": True, "state": "Stretching"},
                                       {"param": "First", "value": False, "state": "Idle"},
                                       {"param": "Second", "value": False, "state": "Idle"},
                                       {"param": "Third", "value": False, "state": "Idle"}]},
             figure=look_of("mother")),
        block("Dumple", -90.6, 0.1, 190.6, 0.6, 0.15, 0.15, "#424242", active=False),
    ]
    p[7] = [
        figure("NurseTalkPhone", 113.0, -178.4, 0, "nurse", active=False),
        cam_at("NursePhoneCamera", (113.0, 1.9, -175.5), (113.0, 1.5, -178.4)),
        cam_at("UltraMachineCamera", (119.56, 1.92, -161.01), (122.5, 0.8, -155.5)),
        figure("IdleLayingMotherUltraMachince", 122.5, -155.5, 0, "mother", active=False, lying=True, y=1.0),
        figure("LayingMotherUltraMachince", 122.5, -155.5, 0, "mother", active=False, lying=True, y=1.0),
        block("UltraMachineResultPic", 124.3, 2.0, -154.9, 0.7, 0.5, 0.05, "#000000", active=False),
    ] + ultrasound_monitor()
    p[8] = [
        figure("IdlePatientMother", 114.0, -191.5, 0, "mother", active=False, lying=True, y=1.0),
        figure("LayingPatientMother", 114.0, -191.5, 0, "mother", active=False, lying=True, y=1.0),
        cam_at("PatientCamera", (116.5, 2.4, -187.5), (114.0, 0.8, -191.5)),
        node("NurseStaff", (NURSE_PATH[0][0], 0, NURSE_PATH[0][1]), (0, 90, 0), tag="Operation",
             animator={"states": ["Idle", "Walk"]},
             character={"radius": 0.25, "height": 1.7, "center": [0, 0.85, 0]},
             path_mover={"points": [vec(x, 0, z) for x, z in NURSE_PATH], "speed": 1.2, "enabled": False},
             figure=look_of("nurse")),
        node("OperationRoom", (140.0, 0, -190.5), collider={"shape": "box", "size": [3, 2.5, 4],
                                                             "center": [0, 1.25, 0], "trigger": True},
             scripts=[{"type": "OperationNurse", "NurseStaff": "/Levels/Level8/NurseStaff",
                       "NurseTriggerObejct": "/Levels/Level8/OperationRoom",
                       "ChildCamera": "/Levels/Level8/ChildCamera", "PatientCamera": "/Levels/Level8/PatientCamera",
                       "BabyCoat": "/Levels/Level8/BabyCoat"}]),
        # The birth: the newborn in a blue blanket in the cot, the mother resting on the
        # operation table beside it, seen from the foot of the table.
        cam_at("ChildCamera", (145.9, 2.2, -185.9), (142.9, 0.05, -189.6)),
        node("BabyCoat", (144.0, 0.0, -188.0), active=False,
             children=[figure("Baby", 0, 0.2, 0, "baby", lying=True, y=0.66, top="#64b5f6", bottom="#64b5f6"),
                       figure("RestingMother", -3.0, -1.7, 0, "mother", lying=True, y=1.05)]),
        level_timer(8),
    ]
    p[9] = []
    return p


# ---------------------------------------------------------------------------------------------
# [SECTION] Opening cut scenes
#
# Each level opens on its cut scene (Level_Manager.CutScene[i]) for 20 seconds or until
# skipped: a camera of its own and the people of the level standing where the level
# begins, so that the player sees who the story is about. The figures belong to the cut
# scene and go with it; a controller with one state poses one of them.
#   level: camera position, where the camera looks, [(who, x, z, yaw, state or None, extras)]

CUT_Y_HOME, CUT_Y_TOWN = 0.274, 0.27
CUT_SCENES = [
    # 0: the morning at home, the children still in their pyjamas
    ((-89.0, 2.0, 184.6), (-89.0, 1.1, 189.5), CUT_Y_HOME,
     [("mother", -89.0, 189.2, 180, "Instructing", {}),
      ("son", -90.3, 189.6, 160, None, {"top": "#90caf9", "bottom": "#90caf9", "cap": None}),
      ("daughter", -87.8, 189.6, 200, None, {"top": "#f8bbd0", "bottom": "#f8bbd0"})]),
    # 1: off to school and the shops
    ((-89.0, 2.0, 184.6), (-89.0, 1.1, 189.5), CUT_Y_HOME,
     [("mother", -89.4, 189.2, 180, None, {}), ("son", -90.6, 189.0, 170, None, {}),
      ("daughter", -88.0, 189.4, 190, None, {})]),
    # 2: a morning pain; the husband at her side before the checkup
    ((-89.0, 2.0, 184.6), (-89.0, 1.1, 189.5), CUT_Y_HOME,
     [("mother", -89.5, 189.2, 160, None, {"top": "#c9a0dc", "bottom": "#5e548e", "skirt": True}),
      ("husband", -88.3, 189.5, 200, None, {})]),
    # 3: at the hospital for the scan
    ((101.5, 2.0, -165.0), (101.5, 1.1, -160.0), CUT_Y_TOWN,
     [("mother", 100.8, -160.4, 160, None, {"top": "#e57fa0", "bottom": "#5c6b8a"}),
      ("nurse", 102.3, -160.0, 200, None, {})]),
    # 4: the doctor's good news, then the pharmacy
    ((94.5, 2.0, -174.5), (94.5, 1.1, -169.5), CUT_Y_TOWN,
     [("mother", 93.8, -169.8, 150, "Phoning", {"top": "#e57fa0", "bottom": "#5c6b8a"}),
      ("doctor", 95.3, -169.4, 210, None, {})]),
    # 5: the father's turn to fetch the child from school
    ((-89.0, 2.0, 184.6), (-89.0, 1.1, 189.5), CUT_Y_HOME,
     [("husband", -89.6, 189.4, 170, None, {}), ("son", -88.3, 189.2, 200, None, {})]),
    # 6: keeping fit
    ((-89.0, 2.0, 184.6), (-89.0, 1.1, 189.5), CUT_Y_HOME,
     [("mother", -89.0, 189.4, 180, "Exercise", {"top": "#a8dadc", "bottom": "#457b9d"})]),
    # 7: a call to the hospital, the husband listening
    ((-89.0, 2.0, 184.6), (-89.0, 1.1, 189.5), CUT_Y_HOME,
     [("mother", -89.5, 189.2, 170, "Phoning", {"top": "#c9a0dc", "bottom": "#5e548e", "skirt": True}),
      ("husband", -88.2, 189.6, 210, None, {})]),
    # 8: the baby is coming
    ((-89.0, 2.0, 184.6), (-89.0, 1.1, 189.5), CUT_Y_HOME,
     [("mother", -89.5, 189.2, 180, None, {"belly": 1.0}), ("husband", -88.2, 189.3, 200, "Instructing", {})]),
    # 9: home with the baby
    ((94.5, 2.0, -174.5), (94.5, 1.1, -169.5), CUT_Y_TOWN,
     [("mother", 94.2, -169.6, 180, "Carrying", {"top": "#90be6d", "bottom": "#386641", "belly": 0.15}),
      ("husband", 95.6, -169.3, 200, None, {}), ("son", 93.0, -169.3, 160, None, {}),
      ("daughter", 92.1, -169.0, 170, None, {})]),
]


def cut_scenes():
    out = []
    for i, (frm, at, y, cast) in enumerate(CUT_SCENES):
        children = [cam_at("Camera", frm, at, active=True)]
        children[0]["camera"] = {"fov": 50, "depth": 1}
        for k, (who, x, z, yaw, state, extras) in enumerate(cast):
            more = {key: v for key, v in extras.items() if v is not None}
            f = figure(f"{who.capitalize()}{k}", x, z, yaw, who, y=y, **more)
            if "cap" in extras and extras["cap"] is None:
                f["figure"].pop("cap", None)
            if state:
                f["animator"] = {"states": [state]}
            if who == "mother" and state == "Carrying":
                f["children"] = [node("Baby", (0, 1.02, 0.32), (0, 90, 0), children=[
                    node("Wrap", shape=shape("capsule", (0.22, 0.55, 0.22), "#fff3e0"), rot=(0, 0, 90)),
                    node("Head", (0.3, 0.02, 0), shape=shape("sphere", (0.17, 0.17, 0.17), "#f1c27d"))])]
            children.append(f)
        out.append(node(f"CutScene{i}", active=False, children=children))
    return out


def cam_marker(name, frm, at):
    return node(name, frm, look(frm, at))


def talk_marker(name, frm, at, turn=20.0):
    """A dialogue viewpoint at `frm` on the speaker at `at`, turned `turn` degrees to
    the speaker's left so that the speaker stands right of the middle, clear of the
    HUD's task panels on the left, at every window shape from 4:3 to 21:9."""
    x, y, _ = look(frm, at)
    return node(name, frm, (x, round(y - turn, 2), 0))


def trolley():
    return [block("Basket", 0, 0.8, 0, 0.6, 0.5, 0.9, "#b0bec5"),
            block("Handle", 0, 1.05, -0.5, 0.6, 0.05, 0.05, "#455a64")]


def link(name, when, active_first=False, pos=None, collider=None, **fields):
    """A ChainLink (game/mission/ChainLink.hpp) that lives in the second chain only."""
    o = node(name, pos, active=active_first, scripts=[dict(type="ChainLink", When=when, **fields)])
    o["chain"] = second_variant(active=True)
    if collider:
        o["collider"] = collider
    return o


PET_SHOP_LINES = [
    "ShopKeeper: Fine! Welcome to the Pet Shop",
    "Father: I want a Puppy for my Child",
    "ShopKeeper: This one is very friendly, he likes children",
    "Father: Nice! We take him Home",
]
LV = "/Levels/Level{}".format
ZONE_LINKS = {
    # The son waits outside the flat: reaching him lights the lunch tray's zone.
    "Level5TriggerPoint2": [link(
        "ChildWaiting", "enter", pos=(0, 0, 0),
        # As large as the zone it sits in (the first chain's car zone), so that the walk
        # that reaches the zone reaches the link.
        collider={"shape": "box", "size": [4, 3, 4], "center": [0, 1.5, 0], "trigger": True},
        Hide=[LV(4) + "/DummyCarChild", LV(4) + "/Zones/Level5TriggerPoint2", LV(4) + "/Footsteps/Level5FootSetp2"],
        # The first task line (the lunch cooked, the son called in) is done here.
        Show=[LV(4) + "/Zones/Level5TriggerPoint5", LV(4) + "/Footsteps/Level5FootSetp3"], Ticks=[0],
        Text="Good Boy! Now Take the Lunch Tray from the Kitchen")],
    # The housework's dishes are done once she reaches the trash.
    "Level3TriggerPoint4": [link("DishesDone", "enter", pos=(0, 0, 0), collider=WALK_ZONE_COLLIDER, Ticks=[1])],
    # The father's drive home ticks its first line as he reaches the car (HomeReached in
    # SECOND_PROPS ticks the second).
    "Level7TriggerPoint1": [link("OfficeCarReached", "enter", pos=(0, 0, 0), collider=WALK_ZONE_COLLIDER, Ticks=[0])],
    # Bedtime: Level8FootSetp1 shows the way twice, to the mother's wardrobe and, once she
    # sleeps, the daughter's way to her own room. Reaching the mother's bed turns it.
    "Level8TriggerPoint2": [link(
        "GirlFootsteps", "enter", pos=(0, 0, 0), collider=WALK_ZONE_COLLIDER,
        Move=LV(7) + "/Footsteps/Level8FootSetp1", MoveTo=LV(7) + "/GirlFootstepsAt")],
    # The gym's dance class: reaching it, beside the stage, hands the screen to the
    # dance game (its own camera on the child, the four hold buttons and the bar; the
    # walking controls go, the father stays where he stopped). The zone is untagged in
    # this chain, so the lounge's task never lights and the dances complete the level.
    "Level6TriggerPoint4": [link(
        "DanceClass", "enter", pos=(0, 0, 0),
        collider={"shape": "box", "size": [1.6, 2.2, 1.6], "center": [0, 1.1, 0], "trigger": True},
        Hide=[LV(5) + "/Zones/Level6TriggerPoint4", LV(5) + "/Footsteps/Level6FootSetp2", "/Player/PlayerControl",
              "/Canvas/CF2Control", "/Player/PlayerCamera"],
        Show=[LV(5) + "/DanceStage"],
        Text="Hold each Dance Button until the Bar is Full")],
}
# The HUD's task lines of each second chain, set by a link at the level start over the
# first chain's. Line i is the task whose step ticks box i in that chain; where the two
# chains share a task they share its line.
SECOND_TASK_LINES = {
    2: ["Change your Cloth & clean the floor with the Vacuum",
        "Now go to the Kitchen and wash the Dishes",
        "Pick up the Trash and drop it out of the House"],
    4: ["Cook the Lunch & call your Child waiting outside",
        "Take the Lunch Tray from the Kitchen",
        "Serve the Lunch to your Child on the Table"],
    5: ["Dad First You Reach the Car and reach the School",
        "Go to the Child School Where your Child is waiting for you",
        "Buy a Puppy, then go to the Gym and Dance with your Child"],
    6: ["Dad your work is done, reach the Car at the Office",
        "Drive the Car back to Home",
        "Reach Home, your Family is waiting for you"],
    7: ["Mom change your Night Cloth & sleep in your bed",
        "Now the Girl: change her Night Cloth & go to her bed",
        "Good Night! the whole Family sleeps with Good Dreams"],
    8: ["Carry the Mother in through the Hospital door",
        "Now Enter the Hospital and reach operation Room",
        "Now its time to baby come Start your Delivery operation!"],
    9: ["Take your Baby to the Cot in the bed room",
        "Lay your Baby down to sleep in the Cot",
        "Now Take Some Rest with your Family"],
}
SECOND_PROPS = {
    4: [],
    5: [
        cam_marker("PetShopView", (-239.0, 2.0, 121.6), (-247.5, 1.3, 119.6)),
        # The dialogue camera waits at the pet shop's counter in this chain.
        link("PetShopCamera", "start", Move="/Shared/MotherCameraView", MoveTo=LV(5) + "/PetShopView"),
        # The shopkeeper's talk button; its last press sends the father on to the gym.
        node("PetShopTalk", scripts=[dict(
            type="ChainLink", When="talk", Lines=PET_SHOP_LINES,
            Hide=["/Canvas/TalkPetShopButton", "/Shared/MotherCameraView", "/Player/PlayerCamera", "/Town/PetShop/Dog"],
            Show=[LV(5) + "/GymZone"], Text="Now Drop the Child at the Gym")]),
        # Not a field of the mission script: WaitShopingCenter switches off the level's
        # own zone, so this one switches itself off when the car drives in.
        dict(zone_obj("GymZone", "ShopingDrop", *GYM_CAR_ZONE, "car", False),
             scripts=[{"type": "ChainLink", "When": "enter", "Hide": [LV(5) + "/GymZone"]}]),
    ],
    6: [
        node("CarAtOffice", (OFFICE_CAR[0], 0.27, OFFICE_CAR[1]), (0, -90, 0)),
        # The father at the office with the car beside him.
        link("FatherAtOffice", "start", Hide=["/Player/Mother/MotherBody"], Show=["/Player/Mother/HusbandBody"],
             AvatarOf="/Player/Mother", Avatar="PlayerHusband", Move="/Player/PlayerCar", MoveTo=LV(6) + "/CarAtOffice"),
        # Home by car: where the home zone stands, beside it rather than under it, since
        # the zone is destroyed as the car drives in.
        link("HomeReached", "enter", active_first=False, pos=(HOME_CAR_ZONE[0], 0, HOME_CAR_ZONE[1]),
             collider=WALK_ZONE_COLLIDER, Ticks=[1]),
    ],
    7: [block("GirlBed", -96.0, 0.25, 187.0, 1.0, 0.5, 2.0, "#f48fb1"),
        # Bedtime starts in the day clothes (outfit 0), which the wardrobe takes off for
        # the night clothes (outfit 9), instead of the first chain's outfit 2.
        link("DayClothes", "start", Hide=["/Player/Mother/MotherBody/Outfit2"],
             Show=["/Player/Mother/MotherBody/Outfit0"]),
        node("GirlFootstepsAt", *marker_pose(DAUGHTER_OUT, SECOND[7]["zones"]["Level8TriggerPoint3"][1:]))],
}
# The instruction typed into the bar when a second chain's level starts, in place of
# the level manager's entry for the first chain.
SECOND_INSTRUCTIONS = {  # no longer than the first chains' (the bar fits them at 800x600)
    2: "Housework: change, vacuum, do the dishes, take the trash.",
    4: "Lunch time: cook, call your son in and serve the lunch.",
    5: "Dad's turn: the school, a puppy, then dance at the gym.",
    6: "Dad's work is done: drive home from the office.",
    7: "Bedtime: night clothes and sleep, then the daughter too.",
    8: "It's time! Carry her into the hospital for the delivery.",
    9: "Welcome home, baby! Lay the baby down in the cot.",
}
for _lv, _lines in SECOND_TASK_LINES.items():
    SECOND_PROPS.setdefault(_lv, []).append(link(
        "TaskList", "start", TaskLines=_lines, Instruction=SECOND_INSTRUCTIONS[_lv]))
LEVEL_PROPS = level_props()
for _lv, _objs in SECOND_PROPS.items():
    LEVEL_PROPS[_lv] = LEVEL_PROPS.get(_lv, []) + _objs
for _o in LEVEL_PROPS[4]:
    if _o["name"] == "DummyCarChild":  # the son waiting for his lunch outside the flat
        _o["chain"] = second_variant(active=True)

# Objects the character carries: under /Player/Mother/Hands (after the hand-written ones).
HANDS = [
    # The vacuum cleaner she pushes: its trigger is the head at her feet, in front of her.
    node("PlayerHandVacume", active=False, collider=VACUUM_HEAD,
         scripts=[{"type": "VacumeCleaner", "VacumeCollectSound": "/Player/Mother/Hands/PlayerHandVacume/Sound"}],
         children=[block("Cleaner", 0.2, 0.6, 0.5, 0.4, 0.4, 0.5, "#e53935"),
                   block("Head", 0, 0.05, 0.25, 0.5, 0.1, 0.2, "#b71c1c"),
                   node("Sound", audio={"clip": "Slurp"})]),
    block("PlayerHandDish", 0, 1.0, 0.4, 0.35, 0.05, 0.35, "#ffffff", active=False),
    block("PlayerHandTrash", 0.3, 0.7, 0.1, 0.4, 0.4, 0.4, "#37474f", active=False),
    block("TestReportHand", 0.25, 1.1, 0.35, 0.25, 0.02, 0.32, "#ffffff", active=False),
    block("PlayerHandLunchTry", 0, 1.0, 0.45, 0.5, 0.05, 0.35, "#c68642", active=False),
    block("MadicineBox", 0.25, 1.0, 0.35, 0.25, 0.2, 0.15, "#66bb6a", active=False),
    block("PhoneHand", 0.22, 1.6, 0.1, 0.08, 0.15, 0.02, "#212121", active=False),
    block("PlayerHandMedicineObject", 0.22, 1.35, 0.3, 0.05, 0.05, 0.05, "#ffffff", active=False),
    block("PlayerHandGlassObject", -0.22, 1.3, 0.3, 0.08, 0.15, 0.08, "#b3e5fc", active=False),
    node("ChildPlayerHand", (0, 1.05, 0.35), (0, 90, 0), active=False,
         children=[node("Baby", (0, 0, 0), shape=shape("capsule", (0.22, 0.55, 0.22), "#fff3e0")),
                   node("Head", (0.3, 0.05, 0), shape=shape("sphere", (0.17, 0.17, 0.17), "#f1c27d"))]),
]
# Under /Player/Mother/Extras (child 5 of the character; the delivery hides it).
EXTRAS = [
    # Lying face up across his arms, her head at his right.
    node("MotherPickHand", (0, 1.0, 0.35), active=False,
         children=[figure("Figure", -0.84, 0, -90, "mother", lying=True, y=0.05)]),
]
# Under /Player/Mother/ShoppingGrip (child 2; the check-out hides it).
GRIP = [
    node("PlayerHandTrolly", (0, -1.0, 0.5), active=False,
         children=trolley() + [group("TrollyItem", [
             block("Item0", -0.15, 1.1, 0.1, 0.2, 0.2, 0.2, "#e53935"),
             block("Item1", 0.12, 1.1, -0.15, 0.2, 0.25, 0.2, "#fdd835"),
             block("Item2", 0.1, 1.1, 0.2, 0.25, 0.15, 0.2, "#43a047")], active=False)]),
]

# ---------------------------------------------------------------------------------------------
# [SECTION] Field bindings of PlayerHandler and the task buttons


def find_paths(objs, prefix=""):
    out = {}
    for o in objs:
        path = prefix + "/" + o["name"]
        out.setdefault(o["name"], []).append(path)
        for k, v in find_paths(o.get("children", []), path).items():
            out.setdefault(k, []).extend(v)
    return out


TASK_BUTTONS = [
    # field, label, colour, binding: an op run by a click, ops (down, up) of a hold, or None
    ("NurseTalkButton", "TALK", "#26a69a", "DiscussWithNurse"),
    ("TalkButtonDoctor", "TALK", "#26a69a", "DiscussWithDoctor"),
    ("DoctorTalkButton", "TALK", "#26a69a", "AfterUltraSoundDiscussDoctor"),
    ("PharmacyTalkButton", "TALK", "#26a69a", "DiscussWithPetShoper"),
    ("HusbandTalkButton", "TALK", "#26a69a", "DiscussWithHusBand"),
    ("TalkPetShopButton", "TALK", "#26a69a", ("ChainLink", "/Levels/Level5/PetShopTalk", "Talk")),
    ("NurseAppoinmentTalkButton", "TALK", "#26a69a", "DiscussWithNurseAppointment"),
    ("UltraSoundButton", "START SCAN", "#5c6bc0", "UltraMachineFunction"),
    ("UltraPicChangeButton", "SHOW PICTURE", "#5c6bc0", "UltraPicChangeFunction"),
    ("ExcersiceButton", "HOLD TO EXERCISE", "#66bb6a", ("PressDownFirstExcersice", "PressUpFirstExcersice")),
    ("ExcersiceButton2", "HOLD TO LIFT", "#66bb6a", ("PressDownSecondExcersice", "PressUpSecondExcersice")),
]


def canvas_buttons():
    out = []
    for field, label, colour, ops in TASK_BUTTONS:
        b = {}
        if isinstance(ops, str):
            b = {"onClick": [{"target": "/Player", "script": "PlayerHandler", "op": ops}]}
        elif ops and len(ops) == 3:
            b = {"onClick": [{"target": ops[1], "script": ops[0], "op": ops[2]}]}
        elif ops:
            b = {"onDown": [{"target": "/Player", "script": "PlayerHandler", "op": ops[0]}],
                 "onUp": [{"target": "/Player", "script": "PlayerHandler", "op": ops[1]}]}
        out.append(node(field, active=False,
                        rect={"anchor": [1, 0, 1, 0], "pivot": [1, 0], "size": [200, 110], "pos": [-16, 212]},
                        image={"color": colour + "d8"}, button=b,
                        children=[node("Label", rect={"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]},
                                       text={"text": label, "size": 24, "color": "#ffffff", "align": "center"})]))
    return out


# Fields bound in the generated block: field -> object name (its unique path is looked up).
SHARED = [
    cam_at("MotherCameraView", (-82.5, 2.2, 194.6), (-84.8, 1.4, 193.2)),
    cam_at("PhoneCamaera", (-85.2, 2.0, 204.2), (-87.0, 1.5, 202.0)),
    group("CameraViewHospital", [talk_marker("Pose0", (129.3, 1.9, -178.0), (133.0, 1.5, -176.0)),
                                 talk_marker("Pose1", (133.0, 1.9, -174.0), (129.3, 1.4, -176.0))]),
]
LIST_FIELDS = {
    "CameraViewNurse": ["/Levels/Level2/CameraViewNurse/Pose0", "/Levels/Level2/CameraViewNurse/Pose1"],
    "CameraViewHospital": ["/Shared/CameraViewHospital/Pose0", "/Shared/CameraViewHospital/Pose1"],
    "PharmacyCameraPosition": ["/Levels/Level4/PharmacyCameraPosition/Pose0",
                               "/Levels/Level4/PharmacyCameraPosition/Pose1"],
}
HAND_WRITTEN = {  # bound by hand in the scene file (level 0, core)
    "Mother", "PlayerControl", "PlayerCamera", "PlayerCar", "RccCanvas", "RccCamera", "ProgressBar",
    "TriggerSound", "FadeImage", "MotherBodyTransform", "BoyBodyTransform", "GirlBodyTransform",
    "HusbandBodyTransform", "Level1FootSetp1", "Level1FootSetp2", "Level1FootSetp3", "Level1FootSetp4",
    "TriggerPoint1", "TriggerPoint2", "TriggerPoint3", "TriggerPoint4", "Child", "Girl", "DummyTableTray",
    "PlayerHandTray", "PlayerBursh", "WashRoomCamera", "ChildRoomCamera", "KitchenCamera", "BurshButton",
    "FillBar1", "TotalTrashCount", "BakingButton", "BackingAssest",
}
# Every object field of PlayerHandler the levels use, in declaration order (bound below).
FIELDS = """
Level2FootSetp1 Level2FootSetp2 Level2FootSetp3 Level2FootSetp4 Level2FootSetp5 Level2FootSetp6
Level2FootSetp7 Level2FootSetp8 Level2TriggerPoint1 Level2TriggerPoint2 Level2TriggerPoint3
Level2TriggerPoint4 Level2TriggerPoint5 Level2TriggerPoint6 Level2TriggerChildDrop ShopingMallTrigger
TrollerTrigger PurchaseItemTrigger ShopingOutTrigger HomeTrigger SchoolDummyChild DummyTrolly
PlayerHandTrolly TrollyItem ChildSetting
Level3TriggerPoint1 Level3TriggerPoint2 Level3TriggerPoint3 Level3TriggerPoint4 Level3TriggerPoint5
Level3FootSetp1 Level3FootSetp2 Level3FootSetp3 Level3FootSetp4 PlayerHandVacume DummyVacumeclener
KitchenCameraFocus DummyWashDish SinkWashDish PlayerHandDish PickDummyTrash DropDummyTrash PlayerHandTrash
NurseTalkButton CameraViewNurse CameraViewHospital HospitalDummyMom TalkButtonDoctor
Level4TriggerPoint1 Level4TriggerPoint2 Level4FootSetp1 Level4FootSetp2 UltraSoundButton DummyUltraCamera
DummyUltraMachineCamera DummyLayingMother DummyOuterMoherMachine UltraBedMother CutSceneUltraMachine
DoctorTalkButton AfterUltraHospitalDummyMom TestReportHand MotherCameraView
Level5TriggerPoint1 Level5TriggerPoint2 Level5TriggerPoint3 Level5TriggerPoint4 Level5TriggerPoint5
Level5TriggerPoint6 Level5FootSetp1 Level5FootSetp2 Level5FootSetp3 Level5FootSetp4 PlayerHandLunchTry
DropLunchTeray ChildTableDummy KitchenLunchCamera FirePot DummyCarChild MadicineBox PhoneHand PhoneCamaera
PhoneHusband HusbandCamera PharmacyTalkButton HusbandTalkButton PharmacyCameraPosition
Level6TriggerPoint1 Level6TriggerPoint2 Level6TriggerPoint3 Level6TriggerPoint4 Level6FootSetp1
Level6FootSetp2 ChildDummyPick ChildDummyDrop TalkPetShopButton
Level7TriggerPoint1 Level7TriggerPoint2 Level7TriggerPoint3 Level7TriggerPoint4 Level7FootSetp1
Level7FootSetp2 Level7FootSetp3 Level7FootSetp4 PlayerHandMedicineObject PlayerHandGlassObject DietMother
SleepCutScene MotherExcersice ExcersiceButton ExcersiceButton2 Dumple
Level8TriggerPoint1 Level8TriggerPoint2 Level8TriggerPoint3 Level8TriggerPoint4 Level8FootSetp1
Level8FootSetp2 Level8FootSetp3 NurseTalkPhone NursePhoneCamera NurseAppoinmentTalkButton
IdleLayingMotherUltraMachince LayingMotherUltraMachince UltraMachineCamera UltraMachineResultPic
UltraPicChangeButton UltraMachineAnim
Level9TriggerPoint1 Level9TriggerPoint2 Level9TriggerPoint3 Level9FootSetp1 Level9FootSetp2
IdlePatientMother LayingPatientMother PatientCamera NurseStaff MotherPickHand
Level10TriggerPoint1 Level10TriggerPoint2 Level10FootSetp1 Level10FootSetp2 ChildPlayerHand
""".split()


def bindings(trees):
    paths = {}
    for prefix, objs in trees:
        for k, v in find_paths(objs, prefix).items():
            paths.setdefault(k, []).extend(v)
    lines = []
    for f in FIELDS:
        if f in LIST_FIELDS:
            lines.append(f'"{f}": {json.dumps(LIST_FIELDS[f])},')
            continue
        cands = [p for p in paths.get(f, []) if p.endswith("/" + f)]
        if len(cands) != 1:
            raise SystemExit(f"town.py: field {f} names {len(cands)} objects: {cands}")
        lines.append(f'"{f}": "{cands[0]}",')
    return lines


PASSENGERS = 19


def passenger_seats():
    """Seat figures inside the car (the passenger-seat script switches them per level):
    front passenger, three on the back bench, in turns."""
    seats = []
    places = [(0.45, -0.1), (-0.45, -1.1), (0.0, -1.1), (0.45, -1.1)]
    who = ["son", "daughter", "mother", "husband", "child"]
    for i in range(PASSENGERS):
        x, z = places[i % 4]
        w = who[i % 5]
        f = figure(f"Seat{i}", x, z, 0, w, active=False, y=0.55, sitting=True)
        seats.append(f)
    return seats


# ---------------------------------------------------------------------------------------------
# [SECTION] Writing the blocks


def blocks(plan):
    town = town_objects(plan)
    shared = [node("Shared", children=SHARED)]
    levels = level_objects(plan)
    starts = []
    for i, (x, y, z, yaw) in enumerate(STARTS):
        o = node(f"Start{i}", (x, y, z), (0, yaw, 0))
        if "start" in SECOND.get(i, {}):
            x2, y2, z2, yaw2 = SECOND[i]["start"]
            o["chain"] = second_variant(transform={"pos": vec(x2, y2, z2), "rot": vec(0, yaw2, 0)})
        starts.append(o)
    trees = [("", town + shared), ("/Levels", levels), ("/Player/Mother/Hands", HANDS),
             ("/Player/Mother/Extras", EXTRAS), ("/Player/Mother/ShoppingGrip", GRIP), ("/Canvas", canvas_buttons())]
    return {
        "town": (town + shared, "objects"),
        "levels": (levels, "objects"),
        "starts": (starts, "objects"),
        "hands": (HANDS, "objects"),
        "extras": (EXTRAS, "objects"),
        "grip": (GRIP, "objects"),
        "buttons": (canvas_buttons(), "objects"),
        "cutscenes": (cut_scenes(), "objects"),
        "seats": ([node("Seats", scripts=[{"type": "Player", "PassengerSit": [
            f"/Player/PlayerCar/Seats/Seat{i}" for i in range(PASSENGERS)]}], children=passenger_seats())], "objects"),
        "bindings": (bindings(trees), "members"),
    }


def render(items, kind, indent):
    if kind == "members":
        return "".join(" " * indent + line + "\n" for line in items)
    return "".join(dump(o, indent) + ",\n" for o in items)


def rewrite(text, plan):
    out, lines, i, seen = [], text.split("\n"), 0, set()
    gen = blocks(plan)
    while i < len(lines):
        line = lines[i]
        out.append(line)
        s = line.strip()
        if s.startswith("// <town:") and s.endswith(">"):
            name = s[len("// <town:"):-1]
            if name not in gen:
                raise SystemExit(f"town.py: unknown block {name}")
            seen.add(name)
            indent = len(line) - len(line.lstrip())
            items, kind = gen[name]
            out.append(render(items, kind, indent).rstrip("\n"))
            i += 1
            while i < len(lines) and lines[i].strip() != f"// </town:{name}>":
                i += 1
            if i == len(lines):
                raise SystemExit(f"town.py: block {name} has no closing marker")
            out.append(lines[i])
        i += 1
    missing = set(gen) - seen
    if missing:
        raise SystemExit(f"town.py: the scene file has no block for {sorted(missing)}")
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# [SECTION] The plan as a picture


def write_png(path, w, h, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * w * 3:(y + 1) * w * 3]) for y in range(h))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def draw_plan(plan, path, scale=2.0, window=(-270, -225, 190, 235)):
    x0, z0, x1, z1 = window
    w, h = int((x1 - x0) * scale), int((z1 - z0) * scale)
    px = bytearray([111, 158, 90] * (w * h))

    def put(x, z, c):
        i, j = int((x - x0) * scale), int((z1 - z) * scale)
        if 0 <= i < w and 0 <= j < h:
            px[(j * w + i) * 3:(j * w + i) * 3 + 3] = bytes(c)

    def rect(cx, cz, sx, sz, c):
        n = max(1, int(sx * scale)), max(1, int(sz * scale))
        for a in range(n[0] + 1):
            for b in range(n[1] + 1):
                put(cx - sx / 2 + a / scale, cz - sz / 2 + b / scale, c)

    for (i, j) in plan.cells:
        rect(i + 0.5, j + 0.5, 1, 1, (74, 74, 74))
    for name, rct, _ in plan.filler():
        rect((rct[0] + rct[2]) / 2, (rct[1] + rct[3]) / 2, rct[2] - rct[0], rct[3] - rct[1], (190, 170, 150))
    for label, box in plan.solids():
        rect(*box, (230, 230, 230) if "kerb" in label else (40, 40, 40))
    for x, z in plan.trees():
        rect(x, z, 2, 2, (30, 100, 30))
    nodes, edges = plan.graph
    for x, z in nodes:
        rect(x, z, 2, 2, (0, 160, 255))
    for f, (x, z, kind) in plan.zones.items():
        rect(x, z, 4 if kind == "car" else 1.6, 4 if kind == "car" else 1.6, (255, 213, 79))
    for _, p, q in plan.legs:
        n = int(math.hypot(q[0] - p[0], q[1] - p[1]) * scale) + 1
        for k in range(n + 1):
            put(p[0] + (q[0] - p[0]) * k / n, p[1] + (q[1] - p[1]) * k / n, (255, 0, 0))
    write_png(path, w, h, px)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="fail when the scene file is not up to date")
    ap.add_argument("--plan", metavar="PNG", help="draw a top view of the town")
    ap.add_argument("--window", metavar="X0,Z0,X1,Z1", help="the part of the town to draw")
    ap.add_argument("--scale", type=float, default=2.0, help="pixels per metre of the plan")
    ap.add_argument("--scene", default=SCENE)
    a = ap.parse_args()
    plan = Plan()
    problems = plan.lint()
    for p in problems:
        print(f"town.py: {p}", file=sys.stderr)
    if a.plan:
        win = tuple(float(v) for v in a.window.split(",")) if a.window else (-270, -225, 190, 235)
        draw_plan(plan, a.plan, a.scale, win)
    with open(a.scene, encoding="utf-8") as f:
        text = f.read()
    new = rewrite(text, plan)
    if a.check:
        if new != text:
            print(f"town.py: {a.scene} is not what scripts/town.py writes; run python3 scripts/town.py",
                  file=sys.stderr)
            return 1
        return 1 if problems else 0
    if new != text:
        with open(a.scene, "w", encoding="utf-8") as f:
            f.write(new)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
