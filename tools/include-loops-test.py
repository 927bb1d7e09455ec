#!/usr/bin/env python3
"""Tests of include-loops.py on a small tree of its own: the clean tree passes, and each
fault the script is there to find is found, each alone, with the line that names it.
"""
import importlib.util
import os
import sys
import tempfile
import unittest

# The source tree stays as it is: no byte code beside the script.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
module_spec = importlib.util.spec_from_file_location("include_loops", os.path.join(HERE, "include-loops.py"))
checks = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(checks)

HACKING = """# Working on it

## Layers

| layer (target) | folder | may include |
|---|---|---|
| `platform_core` | `platform/` | Qt Core |
| `platform_ui` | `platform/` | `platform_core`, Qt Widgets |
| `engine_core` | `engine/` | `platform_core` |
| `store` | `store/` | `platform_core` |

## Names
"""

CLEAN = {
    "HACKING.md": HACKING,
    "platform/CMakeLists.txt": "add_library(platform_core STATIC Text.cpp Text.h)\n"
                               "target_link_libraries(platform_core PUBLIC Qt6::Core)\n"
                               "add_library(platform_ui STATIC Window.h)\n"
                               "target_link_libraries(platform_ui PUBLIC platform_core Qt6::Widgets)\n",
    "platform/Text.h": "#pragma once\n#include <QString>\n",
    "platform/Text.cpp": '#include "Text.h"\n',
    "platform/Window.h": "#pragma once\n#include <QWidget>\n#include \"Text.h\"\n",
    "engine/CMakeLists.txt": "add_library(engine_core STATIC FamilyTables.cpp FamilyTables.h Plot.cpp)\n"
                             "target_link_libraries(engine_core PUBLIC platform_core)\n",
    "engine/FamilyTables.h": "#pragma once\nenum Type { KostraV1 };\n",
    "engine/FamilyTables.cpp": '#include "FamilyTables.h"\n'
                               'const char *name(int deviceType) { return deviceType == 3 ? "Kostra ver.1" : ""; }\n',
    "engine/Plot.cpp": '#include "FamilyTables.h"\n#include "Text.h"\n'
                       "// deviceType == 3 and \"Kostra ver.1\" in a comment name nothing.\n"
                       "int plot(int deviceType, int found)\n{\n"
                       "    switch (deviceType) {\n    case KostraV1: return 1;\n    }\n"
                       "    return deviceType >= 0 && found < 0 ? 2 : 3;\n}\n",
    "store/CMakeLists.txt": "add_library(store STATIC Store.cpp)\ntarget_link_libraries(store PUBLIC platform_core)\n",
    "store/Store.cpp": '#include "Text.h"\n',
    "qt/QtCore/QString": "",
    "qt/QtWidgets/QWidget": "",
}

# (what is changed: file -> text, or None to remove it; a fragment of the line that must be printed)
FAULTS = {
    "type compared with a number": ({"engine/Plot.cpp": "int f(int deviceType) { return deviceType == 2; }\n"},
                                    "engine/Plot.cpp:1: compares a type with a number: deviceType == 2"),
    "number compared with a type": ({"store/Store.cpp": "bool f(int m_type) { return 2 < m_type; }\n"},
                                    "store/Store.cpp:1: compares a type with a number: 2 < m_type"),
    "type in parentheses compared": ({"engine/Plot.cpp": "bool f(int deviceType) { return (deviceType) == 2; }\n"},
                                     "compares a type with a number: deviceType) == 2"),
    "converted type compared": ({"engine/Plot.cpp": "bool f(long type) { return int(type) < 3; }\n"},
                                "compares a type with a number: type) < 3"),
    "cast type compared": ({"engine/Plot.cpp": "bool f(long devType) { return static_cast<int>(devType) == 2; }\n"},
                           "compares a type with a number: devType) == 2"),
    "number compared with a cast type": ({"store/Store.cpp": "bool f(long m_type) { return 2 < static_cast<int>(m_type); }\n"},
                                         "compares a type with a number: 2 < static_cast<int>(m_type"),
    "type name spelt short": ({"store/Store.cpp": 'const char *t = "Varnel   v.4";\n'},
                              'spells the type name "Varnel   v.4"'),
    "type compared with a code": ({"engine/Plot.cpp": 'bool f(QString type) { return type == QStringLiteral("03"); }\n'},
                                  'compares a type with a two-digit code: type == QStringLiteral("03")'),
    "numbered cases": ({"engine/Plot.cpp": "int f(int DEV_TYPE)\n{\n    switch (DEV_TYPE) {\n    case 0: return 1;\n    }\n}\n"},
                       "engine/Plot.cpp:3: switches on DEV_TYPE with numbered cases"),
    "type constant": ({"engine/Plot.cpp": "namespace { constexpr int kPelionType = 5; }\n"},
                      "names a type by its number: constexpr int kPelionType = 5"),
    "type name": ({"store/Store.cpp": 'const char *s = "x";\nconst char *t = "Kostra-2 ver.2";\n'},
                  'store/Store.cpp:2: spells the type name "Kostra-2 ver.2"'),
    "type name in a raw string": ({"store/Store.cpp": 'const char *t = R"(Pelion ver.1)";\n'},
                                  'spells the type name "Pelion ver.1"'),
    "include of a target not in the row": ({"store/Store.cpp": '#include "FamilyTables.h"\n'},
                                           "store/Store.cpp:1 (store) includes engine/FamilyTables.h (engine_core)"),
    "Qt module not in the row": ({"engine/Plot.cpp": "#include <QWidget>\n"},
                                 "engine/Plot.cpp:1 (engine_core) includes <QWidget> (Qt Widgets)"),
    "link not in the row": ({"store/CMakeLists.txt": "add_library(store STATIC Store.cpp)\n"
                                                     "target_link_libraries(store PUBLIC engine_core)\n"},
                            "store links engine_core, which its row"),
    "target without a row": ({"HACKING.md": HACKING.replace("| `store` | `store/` | `platform_core` |\n", "")},
                             "target store (store/) has no row"),
    "row without a target": ({"HACKING.md": HACKING.replace("## Names", "| `gone` | `gone/` | |\n\n## Names")},
                             "has a row for gone, which no CMakeLists.txt builds"),
    "file in no target": ({"store/Stray.h": "#pragma once\n"}, "store/Stray.h belongs to no target"),
    "row written by a window": ({"engine/Plot.cpp": "void f(Dataset &traces)\n{\n    traces.edit();\n}\n"},
                                "row write: engine/Plot.cpp:3: writes a row itself (.edit())"),
    "include loop": ({"platform/Text.h": '#pragma once\n#include "Window.h"\n'},
                     "include loop: platform/Text <-> platform/Window"),
}


def faults_of(changes):
    with tempfile.TemporaryDirectory() as root:
        tree = dict(CLEAN, **changes)
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        return checks.all_faults(root, os.path.join(root, "qt"))


class IncludeLoopsTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(faults_of({}), [])

    def test_each_fault_is_named(self):
        for case, (changes, expected) in FAULTS.items():
            with self.subTest(case):
                found = faults_of(changes)
                self.assertTrue(any(expected in line for line in found), "\n".join(found))


if __name__ == "__main__":
    unittest.main()
