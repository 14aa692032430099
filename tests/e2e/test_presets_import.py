"""The import mode of the real saver under Wine: a preset file given on the command line is
checked, named in the "Save preset" dialog and stored in the registry; the questions and
refusals show their boxes, and the exit code says whether a preset was stored."""
import os
import struct

import pytest

import kpwine
import records
import saverkit as sk

NAME_DIALOG = "The Korvex Pellory Screensaver: Save preset"
MAGIC = b"The Korvex Pellory Screensaver Preset\0"


def preset_file(path, body, version=0.62, declared=None):
    """Writes a preset file: header text, version, body length, two zero words, body."""
    with open(path, "wb") as f:
        f.write(MAGIC)
        f.write(struct.pack("<fIII", version, len(body) if declared is None else declared, 0, 0))
        f.write(body)
    return path


answer = sk.answer_box


def user_config(wine):
    # default_config also leaves the stored records in place
    return records.config(sk.default_config(wine), columns=150, rows=70)


def named_values(wine):
    return set(wine.reg_values(kpwine.KP_KEY) or [])


def test_import_stores_the_file_under_the_proposed_name(wine, tmp_path):
    sk.fresh_settings(wine)
    body = user_config(wine)
    path = preset_file(os.path.join(str(tmp_path), "Night.kvp"), body)
    p = wine.start(kpwine.SAVER, "-i", sk.win_path(path))
    lines = answer(wine, tmp_path, NAME_DIALOG, 1)
    assert "box-edit=Night" in lines
    assert wine.wait(p, 30) == 0
    assert wine.reg_query_binary(kpwine.KP_KEY, "Night") == body


def test_older_short_preset_is_asked_about_then_stored_under_a_typed_name(wine, tmp_path):
    sk.fresh_settings(wine)
    body = user_config(wine)[:600]
    path = preset_file(os.path.join(str(tmp_path), "old.kvp"), body, version=0.61)
    p = wine.start(kpwine.SAVER, "/i:" + sk.win_path(path))
    question = answer(wine, tmp_path, sk.CAPTION, 6)  # Yes
    text = " ".join(question)
    assert "0.61" in text and "0.62" in text, question
    answer(wine, tmp_path, NAME_DIALOG, 1, typed="Old green")
    assert wine.wait(p, 30) == 0
    assert wine.reg_query_binary(kpwine.KP_KEY, "Old green") == body


@pytest.mark.parametrize("title,button", [(sk.CAPTION, 7), (NAME_DIALOG, 2)])
def test_declined_import_stores_nothing_and_exits_1(wine, tmp_path, title, button):
    # No to the version question, or Cancel in the name dialog.
    sk.fresh_settings(wine)
    body = user_config(wine)
    before = named_values(wine)
    version = 0.5 if title == sk.CAPTION else 0.62
    path = preset_file(os.path.join(str(tmp_path), "Declined.kvp"), body, version=version)
    p = wine.start(kpwine.SAVER, "-i", sk.win_path(path))
    answer(wine, tmp_path, title, button)
    assert wine.wait(p, 30) == 1
    assert named_values(wine) == before


@pytest.mark.parametrize("damage,text", [
    ("truncated", "The preset file is damaged or incomplete. Import cannot proceed."),
    ("magic", "The file is not a preset file of this screensaver. Import cannot proceed."),
    ("empty", "The file is not a preset file of this screensaver. Import cannot proceed."),
    ("oversize", "The preset in this file is too large to be imported. Import cannot proceed."),
    ("directory", "Specified file cannot be open. Import cannot proceed."),
    ("missing", "Specified file cannot be open. Import cannot proceed."),
])
def test_damaged_file_gives_its_message_and_exits_1(wine, tmp_path, damage, text):
    sk.fresh_settings(wine)
    body = user_config(wine)
    before = named_values(wine)
    path = os.path.join(str(tmp_path), "Damaged.kvp")
    if damage == "truncated":
        preset_file(path, body)
        with open(path, "r+b") as f:
            f.truncate(54 + 300)
    elif damage == "magic":
        preset_file(path, body)
        with open(path, "r+b") as f:
            f.seek(37)
            f.write(b"!")
    elif damage == "empty":
        open(path, "wb").close()
    elif damage == "oversize":
        preset_file(path, body, declared=0x7FFFFFFF)
    elif damage == "directory":
        os.mkdir(path)
    p = wine.start(kpwine.SAVER, "-i", sk.win_path(path))
    lines = answer(wine, tmp_path, sk.CAPTION, 1)
    assert "box-text=" + text in lines, lines
    assert wine.wait(p, 30) == 1
    assert named_values(wine) == before
