#!/usr/bin/env python3
"""The layering check on small made-up trees: each breach it must refuse, and a clean tree it must pass."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering  # noqa: E402


class LayeringCheck(unittest.TestCase):
    def run_on(self, files):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as handle:
                    handle.write(text)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = check_layering.main(["check_layering.py", root])
            return code, out.getvalue()

    CLEAN = {
        "core/utils/json.h": "#pragma once\n",
        "core/store/box.cpp": '#include "core/utils/json.h"\n',
        "widgets/brand.cpp": '#include "core/utils/json.h"\n',
        "features/home/presentation/home.cpp": '#include "features/servers/presentation/list.h"\n',
        "features/servers/presentation/list.h": '#include "widgets/brand.h"\n',
        "features/home/presentation/HomePage.qml": "import QtQuick\nimport Quorvel.Widgets\nItem {}\n",
        "app/router/router.cpp": '#include "features/home/presentation/home.h"\n',
    }

    def test_a_tree_that_runs_downward_passes(self):
        code, out = self.run_on(self.CLEAN)
        self.assertEqual(code, 0, out)

    def test_each_breach_is_refused(self):
        cases = {
            "upward include": (
                {"core/helpers/bytes.cpp": '#include "features/home/presentation/home.h"\n'},
                "a layer above it",
            ),
            "bare include": ({"widgets/brand.cpp": '#include "json.h"\n'}, "by its bare name"),
            "upward QML import": (
                {"widgets/qml/Card.qml": "import QtQuick\nimport Quorvel.Features\nItem {}\n"},
                "imports Quorvel.Features, a layer above it",
            ),
            "route in QML": (
                {"features/home/presentation/Tile.qml": 'Item { property string to: "/home" }\n'},
                'route "/home" spelled in QML',
            ),
            "feature loop through includes": (
                {"features/servers/presentation/list.cpp": '#include "features/home/presentation/home.h"\n'},
                "features depend on each other in a loop: features/home, features/servers",
            ),
            "feature loop through a QML component": (
                {
                    "features/servers/presentation/ServerRow.qml": "Item { LocationTile {} }\n",
                    "features/home/presentation/LocationTile.qml": "Item {}\n",
                },
                "features depend on each other in a loop: features/home, features/servers",
            ),
            "core folder loop": (
                {
                    "core/store/a.cpp": '#include "core/network/b.h"\n',
                    "core/network/b.cpp": '#include "core/store/a.h"\n',
                },
                "core folders depend on each other in a loop",
            ),
        }
        for name, (extra, expected) in cases.items():
            with self.subTest(name):
                code, out = self.run_on({**self.CLEAN, **extra})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
