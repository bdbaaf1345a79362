#!/usr/bin/env python3
"""tools/check-layers on a copy of the tree with one include planted at a time: each wrong arrow
and each internal header used outside its folder fails the check and is named; the includes the
layers allow pass. Usage: planted_includes.py SOURCE_DIR"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

# (file, include line, the fault the check must print, or None when the include is allowed).
PLANTS = [
    ("shell/desktop.cpp", '#include "machine/machine_state.h"', "is internal to machine/"),
    ("shell/desktop.cpp", '#include "machine/video_card.h"', "is not below shell"),
    ("svga/svga.cpp", '#include "graphics/window.h"', "is internal to graphics/"),
    ("shell/widgets.cpp", '#include "import/loader.h"', "is internal to import/"),
    ("graphics/display.cpp", '#include "svga/svga.h"', "is not below graphics"),
    ("host/files.cpp", '#include "graphics/display.h"', "is not below host"),
    ("import/gif.cpp", '#include "mouse/pointer.h"', "is not below import"),
    ("mouse/pointer.cpp", '#include "machine/keyboard.h"', "is not below mouse"),
    ("frontend/sdl/window.cpp", '#include "frontend/headless/headless.h"',
     "is not below frontend/sdl"),
    ("frontend/display.cpp", '#include "host/files.h"', "is not below frontend"),
    ("programs/planted.cpp", '#include "shell/desktop.h"', "is not below programs"),
    ("host/files.cpp", "#include <SDL.h>", "belongs to frontend/sdl/ alone"),
    ("shell/desktop.cpp", '#include "nowhere/thing.h"', "names no layer of the tree"),
    ("shell/desktop.cpp", '#include "machine/ports.h"', None),
    ("import/gif.cpp", '#include "machine/vbe_blocks.h"', None),
    ("mouse/pointer.cpp", '#include "machine/mouse_driver.h"', None),
    ("programs/planted.cpp", '#include "shell/widgets.h"', None),
    ("frontend/sdl/window.cpp", '#include "frontend/capture/png.h"', None),
    ("app/main.cpp", '#include "frontend/headless/script.h"', None),
    ("tests/shell/planted.cpp", '#include "machine/machine_state.h"', None),
]


def run_check(script, root):
    result = subprocess.run([sys.executable, str(script), str(root)], capture_output=True,
                            text=True)
    return result.returncode, result.stdout


def main():
    source = pathlib.Path(sys.argv[1])
    script = source / "tools" / "check-layers"
    failures = []
    with tempfile.TemporaryDirectory() as temp:
        root = pathlib.Path(temp)
        for top in ("machine", "host", "graphics", "svga", "mouse", "import", "shell",
                    "frontend", "app", "programs"):
            if (source / top).is_dir():
                shutil.copytree(source / top, root / top,
                                ignore=shutil.ignore_patterns("*.png", "*.bmp", "*.gif"))
        status, output = run_check(script, root)
        if status != 0:
            failures.append(f"the unplanted copy fails:\n{output}")
        for name, line, fault in PLANTS:
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            original = path.read_text() if path.exists() else None
            path.write_text((original or "") + line + "\n")
            status, output = run_check(script, root)
            if original is None:
                path.unlink()
            else:
                path.write_text(original)
            header = line.split()[1].strip('"<>')
            if fault is None and status != 0:
                failures.append(f"{name}: {line} is allowed but fails:\n{output}")
            elif fault is not None and (status != 1 or f"{name}:" not in output
                                        or f"{header} {fault}" not in output):
                failures.append(f"{name}: {line}: expected '{fault}', got status {status}:\n"
                                f"{output}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
