"""Chromium's app mode running the integration script as a content script in every frame, as the
program injects it: the like-for-like client the benchmarks hold Zelvora against."""
import json
import os
import shutil

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def content_script_extension(folder):
    """An unpacked extension that runs the integration script in every frame, at document start."""
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(os.path.join(REPO, "integration", "integration.js"),
                    os.path.join(folder, "integration.js"))
    manifest = {
        "manifest_version": 3, "name": "Zelvora integration", "version": "1",
        "content_scripts": [{"matches": ["http://127.0.0.1/*"], "js": ["integration.js"],
                             "all_frames": True, "run_at": "document_start"}],
    }
    with open(os.path.join(folder, "manifest.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f)
    return folder


def extension_args(folder):
    """Chromium's switches that load the extension in `folder`."""
    return [f"--load-extension={folder}",
            "--disable-features=DisableLoadExtensionCommandLineSwitch"]
