#!/usr/bin/env python3
"""Writes content/scenes/FreeDrive.json: the free-drive scene with its five vehicles
and three courses on an open field. Edit the tables here and run it again:
    python3 scripts/free_drive.py
Each course is a start pose, its checkpoints in driving order, its gates and its
finish; the arrow points at the first checkpoint still there."""
import json
import os

CARS = [  # name, colour, size (w, h, l), max speed m/s, engine force N, max steer deg, mass kg
    ("CityHatch", "#e74c3c", [1.7, 1.4, 3.9], 14, 2400, 36, 1100),
    ("FamilyEstate", "#3498db", [1.8, 1.5, 4.6], 13, 2600, 33, 1400),
    ("Pickup", "#27ae60", [2.0, 1.8, 5.2], 12, 3400, 30, 1900),
    ("Minibus", "#f39c12", [2.1, 2.3, 5.6], 11, 3600, 28, 2300),
    ("SportsCoupe", "#8e44ad", [1.8, 1.2, 4.3], 18, 3200, 34, 1200),
]

COURSES = [  # name, start (x, z, heading deg), checkpoints [(x, z)], gates [(x, z, heading)], finish (x, z)
    ("Square", (-80, -75, 0), [(-80, 40), (-40, 75), (40, 75), (80, 40), (80, -40)], [(-80, 0, 0)], (40, -75)),
    ("Zigzag", (0, -100, 0), [(0, -50), (40, -10), (-40, 30), (0, 70)], [(20, -30, 45)], (0, 110)),
    ("LongLoop", (-110, 110, 90), [(-20, 110), (70, 110), (110, 60), (110, -40), (50, -110), (-40, -110)],
     [(110, 10, 0), (0, -110, 90)], (-110, -60)),
]


def shape(prim, size, color, pos=(0, 0, 0), name="Shape"):
    return {"name": name, "transform": {"pos": list(pos)}, "shape": {"primitive": prim, "size": size, "color": color}}


def car(i, entry):
    name, color, size, speed, force, steer, mass = entry
    w, h, l = size
    wheels = []
    for j, (x, z) in enumerate([(-w / 2, l * 0.32), (w / 2, l * 0.32), (-w / 2, -l * 0.32), (w / 2, -l * 0.32)]):
        wheels.append({
            "name": f"Wheel{j}",
            "transform": {"pos": [x, 0.35, z]},
            "shape": {"primitive": "cylinder", "size": [0.7, 0.3, 0.7], "color": "#1c1c1c"},
            "scripts": [{"type": "tyrerotate"}],
        })
    return {
        "name": f"Car{i}",
        "tag": "Player",
        "active": False,
        "transform": {"pos": [0, 0.27, 0]},
        "rigidbody": {"kinematic": False, "gravity": False, "freeze_rotation": True},
        "collider": {"shape": "box", "size": size, "center": [0, h / 2, 0]},
        "vehicle": {"mass": mass, "size": size, "wheel_radius": 0.35, "max_speed": speed, "engine_force": force,
                    "brake_force": 60, "max_steer": steer, "controller": True},
        "children": [
            shape("box", [w, h * 0.55, l], color, (0, h * 0.45, 0), "Body"),
            shape("box", [w * 0.9, h * 0.4, l * 0.5], "#2c3e50", (0, h * 0.9, -l * 0.05), "Cabin"),
        ] + wheels,
    }


def course(k, entry):
    name, (sx, sz, sh), cps, gates, (fx, fz) = entry
    path = f"/Courses/{name}"
    children = [{"name": "Start", "transform": {"pos": [sx, 0.27, sz], "rot": [0, sh, 0]}}]
    for j, (x, z) in enumerate(cps):
        children.append({
            "name": f"CheckPoint{j}",
            "transform": {"pos": [x, 1.5, z]},
            "collider": {"shape": "box", "size": [10, 3, 10], "trigger": True},
            "scripts": [{"type": "CheckPoint", "Coins": "/Audio/Coins"}],
            "children": [
                {"name": "Dir", "tag": "Dir", "transform": {"pos": [0, 2.5, 0]},
                 "shape": {"primitive": "cylinder", "size": [1.2, 2.5, 1.2], "color": "#f4d03f"},
                 "scripts": [{"type": "Rotates"}]},
                shape("box", [10, 0.05, 10], "#f9e79f", (0, -1.45, 0), "Pad"),
            ],
        })
    for j, (x, z, h) in enumerate(gates):
        children.append({
            "name": f"Gate{j}",
            "transform": {"pos": [x, 0, z], "rot": [0, h, 0]},
            "children": [
                {"name": "Zone", "transform": {"pos": [0, 1.5, 0]},
                 "collider": {"shape": "box", "size": [9, 3, 6], "trigger": True},
                 "animator": {"params": ["IsOpen"]},
                 "scripts": [{"type": "Gate", "anm": f"{path}/Gate{j}/Zone"}]},
                {"name": "LeftPost", "transform": {"pos": [-5.5, 2, 0]}, "collider": {"shape": "box", "size": [1, 4, 1]},
                 "shape": {"primitive": "box", "size": [1, 4, 1], "color": "#7f8c8d"}},
                {"name": "RightPost", "transform": {"pos": [5.5, 2, 0]}, "collider": {"shape": "box", "size": [1, 4, 1]},
                 "shape": {"primitive": "box", "size": [1, 4, 1], "color": "#7f8c8d"}},
                shape("box", [12, 0.6, 1], "#95a5a6", (0, 4.2, 0), "Beam"),
            ],
        })
    children.append({
        "name": "FinishSign",
        "transform": {"pos": [fx + 12, 8, fz]},  # orbits high, clear of the chase camera
        "shape": {"primitive": "box", "size": [3, 1.2, 0.2], "color": "#ecf0f1"},
        "scripts": [{"type": "Rotate", "target": f"{path}/Finish", "speedMod": 0.5}],
    })
    children.append({
        "name": "Finish",
        "transform": {"pos": [fx, 1.5, fz]},
        "collider": {"shape": "box", "size": [12, 3, 6], "trigger": True},
        "scripts": [{
            "type": "Level_CompleteStunt",
            "complete": "/Canvas/CompletePanel",
            "particals": f"{path}/Finish/Confetti",
            "completesound": "/Audio/Celebration",
            "Vichale": [f"/Cars/Car{i}" for i in range(len(CARS))],
        }],
        "children": [
            shape("box", [12, 0.05, 6], "#ffffff", (0, -1.45, 0), "Line"),
            {"name": "Confetti", "active": False, "children": [
                shape("box", [0.4, 0.4, 0.4], c, (dx, 3 + dy, 0), f"Piece{n}")
                for n, (dx, dy, c) in enumerate([(-4, 1, "#e74c3c"), (-2, 2, "#f1c40f"), (0, 1.5, "#2ecc71"),
                                                 (2, 2.5, "#3498db"), (4, 1, "#9b59b6")])]},
        ],
    })
    return {"name": name, "active": False, "children": children}


def button(name, rect, color, label, ops):
    return {
        "name": name,
        "rect": rect,
        "image": {"color": color},
        "button": {"onClick": ops},
        "children": [{"name": "Label", "rect": {"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]},
                      "text": {"text": label, "size": 30, "color": "#ffffff", "align": "center"}}],
    }


def car_controls():
    """The vehicle package's on-screen controls: held pedals and left/right buttons."""
    def pedal(name, rect, color, label, size=26):
        return {"name": name, "rect": rect, "image": {"color": color}, "button": {},
                "children": [{"name": "Label", "rect": {"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]},
                              "text": {"text": label, "size": size, "color": "#ffffff", "align": "center"}}]}
    path = "/Canvas/RccCanvas"
    return {
        "name": "RccCanvas", "rect": {"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]},
        "scripts": [{"type": "CarTouchControls", "SteerLeft": f"{path}/SteerLeft", "SteerRight": f"{path}/SteerRight",
                     "Accelerate": f"{path}/Accelerate", "Brake": f"{path}/Brake"}],
        "children": [
            pedal("SteerLeft", {"anchor": [0, 0, 0, 0], "pivot": [0, 0], "size": [150, 150], "pos": [16, 16]},
                  "#ffffff50", "<", 48),
            pedal("SteerRight", {"anchor": [0, 0, 0, 0], "pivot": [0, 0], "size": [150, 150], "pos": [182, 16]},
                  "#ffffff50", ">", 48),
            pedal("Brake", {"anchor": [1, 0, 1, 0], "pivot": [1, 0], "size": [140, 150], "pos": [-172, 16]},
                  "#c0392bc0", "BRAKE"),
            pedal("Accelerate", {"anchor": [1, 0, 1, 0], "pivot": [1, 0], "size": [140, 150], "pos": [-16, 16]},
                  "#27ae60c0", "GAS"),
        ],
    }


def scene():
    to_menu = [{"target": "/LoadingManager", "script": "LoadingManager", "op": "LoadScene", "arg": "Menu"}]
    loading_panel = {
        "name": "LoadingPanel", "active": False, "rect": {"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]},
        "image": {"color": "#1d2b4f"},
        "children": [
            {"name": "Title", "rect": {"size": [800, 80], "pos": [0, 80]},
             "text": {"text": "Loading", "size": 52, "color": "#ffffff", "align": "center"}},
            {"name": "sliderBar", "rect": {"size": [800, 30], "pos": [0, -20]}, "image": {"color": "#3c4f7a"},
             "slider": {"min": 0, "max": 1, "value": 0, "interactable": False}},
        ],
    }
    return {
        "scene": "FreeDrive",
        "objects": [
            {"name": "LoadingManager", "scripts": [{"type": "LoadingManager", "LoadingPanel": "/Canvas/LoadingPanel",
                                                    "sliderBar": "/Canvas/LoadingPanel/sliderBar"}]},
            {"name": "Field", "children": [
                {"name": "Ground", "shape": {"primitive": "plane", "size": [400, 1, 400], "color": "#6f9e5a"},
                 "children": [{"name": "Floor", "transform": {"pos": [0, -0.5, 0]},
                               "collider": {"shape": "box", "size": [400, 1, 400]}}]},
                shape("box", [300, 0.02, 300], "#7f8c8d", (0, 0.01, 0), "Tarmac"),
            ]},
            {"name": "Cars", "children": [car(i, c) for i, c in enumerate(CARS)]},
            {"name": "Courses", "children": [course(k, c) for k, c in enumerate(COURSES)]},
            {"name": "LevelManager", "scripts": [{
                "type": "LevelManager",
                "Levels": [f"/Courses/{c[0]}" for c in COURSES],
                "Startpoint": [f"/Courses/{c[0]}/Start" for c in COURSES],
                "Car": [f"/Cars/Car{i}" for i in range(len(CARS))],
            }]},
            {"name": "Camera", "transform": {"pos": [0, 3, -8]},
             "chase_camera": {"distance": 7.5, "height": 3, "smoothing": 6},
             "camera": {"fov": 60, "depth": 0.5},
             # Low enough in front of the camera to be seen from above, over the car.
             "children": [{"name": "Arrow", "transform": {"pos": [0, 0.15, 3.6]},
                           "scripts": [{"type": "ArrowController"}],
                           "children": [shape("box", [0.26, 0.18, 1.1], "#e74c3c", (0, 0, -0.25), "Shaft"),
                                        {"name": "HeadLeft", "transform": {"pos": [-0.2, 0, 0.32], "rot": [0, 40, 0]},
                                         "shape": {"primitive": "box", "size": [0.24, 0.18, 0.75], "color": "#e74c3c"}},
                                        {"name": "HeadRight", "transform": {"pos": [0.2, 0, 0.32], "rot": [0, -40, 0]},
                                         "shape": {"primitive": "box", "size": [0.24, 0.18, 0.75], "color": "#e74c3c"}}]}]},
            {"name": "Audio", "children": [
                {"name": "Coins", "audio": {"clip": "Ding"}},
                {"name": "Celebration", "audio": {"clip": "Ding"}},
                {"name": "Horn", "audio": {}, "scripts": [{"type": "playhorn", "impact": "Horn", "audio": "/Audio/Horn"}]},
            ]},
            {"name": "Canvas", "rect": {"anchor": [0, 0, 1, 1], "offset": [0, 0, 0, 0]}, "canvas": {"sort": 0},
             "children": [
                 button("MenuButton", {"anchor": [0, 1, 0, 1], "pivot": [0, 1], "size": [180, 64], "pos": [20, -20]},
                        "#2b2b3a", "Menu", to_menu),
                 car_controls(),
                 button("HornButton", {"anchor": [1, 0, 1, 0], "pivot": [1, 0], "size": [180, 64], "pos": [-16, 190]},
                        "#c0392b", "Horn", [{"target": "/Audio/Horn", "script": "playhorn", "op": "playhorn1"}]),
                 {"name": "Ticker", "rect": {"anchor": [0.3, 1, 0.7, 1], "pivot": [0.5, 1], "offset": [0, -14, 0, 4]},
                  "rawimage": {"color": "#f4d03f"}, "scripts": [{"type": "Animationtexture"}]},
                 # Above the car, which stands at the finish line below it.
                 {"name": "CompletePanel", "active": False, "rect": {"size": [600, 300], "pos": [0, 120]},
                  "image": {"color": "#fbf6ee"},
                  "children": [
                      {"name": "Title", "rect": {"size": [560, 80], "pos": [0, 85]},
                       "text": {"text": "Course complete!", "size": 48, "color": "#2b2b3a", "align": "center"}},
                      {"name": "Score", "rect": {"size": [560, 60], "pos": [0, 15]},
                       "text": {"text": "+200 score", "size": 30, "color": "#2b2b3a", "align": "center"}},
                      button("MenuButton", {"size": [240, 70], "pos": [0, -85]}, "#e8577e", "Menu", to_menu),
                  ]},
                 loading_panel,
             ]},
        ],
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "content", "scenes", "FreeDrive.json")
    with open(out, "w") as f:
        f.write("// Written by scripts/free_drive.py: edit the tables there and run it again.\n")
        json.dump(scene(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
