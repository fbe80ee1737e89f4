#!/usr/bin/env python3
"""Writes data/chipinfo.cid from gputils' processor database.

Memory sizes, erased configuration words and the configuration settings come
from `gpasm -s -p <chip>`; the per-family programming fields below are ours.
Rerun after changing the family table:

    python3 tools/make_chipinfo.py [output]
"""

import itertools
import os
import re
import subprocess
import sys

MAX_LISTS = 34

# Programming fields shared by every chip of a family:
# (erase mode, flash, power sequence, delay, tries, over-program, cp warning).
# Power sequence: VPP1VCC where the parts can disable MCLR and run from the
# internal oscillator (Vpp must come first so the chip runs no code), else
# VCCVPP1. Erase modes number the erase methods of the families.
OTP_12 = (0, "N", "Vpp1Vcc", 1, 8, 11, "Y")
FLASH_12 = (1, "Y", "Vpp1Vcc", 10, 1, 0, "N")
FLASH_12_EXT_OSC = (1, "Y", "VccVpp1", 10, 1, 0, "N")
CLASSIC_14 = (2, "Y", "VccVpp1", 10, 1, 0, "N")
CLASSIC_14_MCLRE = (2, "Y", "Vpp1Vcc", 10, 1, 0, "N")
CHIP_ERASE_14 = (3, "Y", "VccVpp1", 10, 1, 0, "N")
CHIP_ERASE_14_MCLRE = (3, "Y", "Vpp1Vcc", 10, 1, 0, "N")
CALIBRATED_14 = (4, "Y", "Vpp1Vcc", 10, 1, 0, "N")
NO_EEPROM_14 = (5, "Y", "VccVpp1", 10, 1, 0, "N")
NO_EEPROM_14_MCLRE = (5, "Y", "Vpp1Vcc", 10, 1, 0, "N")
OLD_16 = (6, "Y", "VccVpp1", 10, 1, 0, "N")
NEW_16 = (7, "Y", "Vpp1Vcc", 10, 1, 0, "N")

# Families: chips with (socket) or (socket, chip ID), core type, fields,
# calibration word, bandgap bits. Chip IDs are the device ID with the
# revision bits cleared, given only where we are sure; FFFF otherwise.
FAMILIES = [
    ("12C5xx", "BIT12_A", OTP_12, "Y", "N",
     [("12C508", "8PIN"), ("12C508A", "8PIN"), ("12C509", "8PIN"), ("12C509A", "8PIN"),
      ("12CE518", "8PIN"), ("12CE519", "8PIN"), ("12CR509A", "8PIN")]),
    ("12F5xx", "BIT14_H", FLASH_12, "Y", "N",
     [("12F508", "8PIN"), ("12F509", "8PIN"), ("12F510", "8PIN"), ("12F519", "8PIN"),
      ("16F505", "14PIN"), ("16F506", "14PIN"), ("16F526", "14PIN")]),
    ("16F5x", "BIT12_B", FLASH_12_EXT_OSC, "N", "N", [("16F54", "18PIN"), ("16F57", "28NPIN")]),
    ("16F8x", "BIT14_A", CLASSIC_14, "N", "N",
     [("16F83", "18PIN"), ("16F84", "18PIN"), ("16F84A", "18PIN", 0x0560)]),
    ("16F62x", "BIT14_B", CLASSIC_14_MCLRE, "N", "N",
     [("16F627", "18PIN", 0x07A0), ("16F628", "18PIN", 0x07C0), ("16F627A", "18PIN", 0x1040),
      ("16F628A", "18PIN", 0x1060), ("16F648A", "18PIN", 0x1100)]),
    ("12F629/675, 16F630/676", "BIT14_E", CALIBRATED_14, "Y", "Y",
     [("12F629", "8PIN", 0x0F80), ("12F675", "8PIN", 0x0FC0), ("16F630", "14PIN", 0x10C0),
      ("16F676", "14PIN", 0x10E0)]),
    ("12F6xx, 16F684/688", "BIT14_G", CHIP_ERASE_14_MCLRE, "N", "N",
     [("12F609", "8PIN"), ("12F615", "8PIN"), ("12F683", "8PIN"), ("16F684", "14PIN"), ("16F688", "14PIN")]),
    ("16F7x", "BIT14_F", NO_EEPROM_14, "N", "N",
     [("16F72", "28NPIN"), ("16F73", "28NPIN"), ("16F74", "40PIN"), ("16F76", "28NPIN"), ("16F77", "40PIN")]),
    ("16F7x7", "BIT14_F", NO_EEPROM_14_MCLRE, "N", "N",
     [("16F737", "28NPIN"), ("16F747", "40PIN"), ("16F767", "28NPIN"), ("16F777", "40PIN")]),
    ("16F87x", "BIT14_C", CLASSIC_14, "N", "N",
     [("16F870", "28NPIN"), ("16F871", "40PIN"), ("16F872", "28NPIN"), ("16F873", "28NPIN", 0x0960),
      ("16F874", "40PIN", 0x0920), ("16F876", "28NPIN", 0x09E0), ("16F877", "40PIN", 0x09A0)]),
    ("16F87xA", "BIT14_D", CHIP_ERASE_14, "N", "N",
     [("16F873A", "28NPIN", 0x0E40), ("16F874A", "40PIN", 0x0E60), ("16F876A", "28NPIN", 0x0E00),
      ("16F877A", "40PIN", 0x0E20)]),
    ("16F87/88", "BIT14_D", CHIP_ERASE_14_MCLRE, "N", "N",
     [("16F87", "18PIN", 0x0720), ("16F88", "18PIN", 0x0760)]),
    ("16F91x", "BIT14_G", CHIP_ERASE_14_MCLRE, "N", "N",
     [("16F913", "28NPIN"), ("16F914", "40PIN"), ("16F916", "28NPIN"), ("16F917", "40PIN")]),
    ("18Fxx2", "BIT16_A", OLD_16, "N", "N",
     [("18F242", "28NPIN", 0x0480), ("18F252", "28NPIN", 0x0400), ("18F442", "40PIN", 0x04A0),
      ("18F452", "40PIN", 0x0420)]),
    ("18Fxx8", "BIT16_A", OLD_16, "N", "N",
     [("18F248", "28NPIN"), ("18F258", "28NPIN"), ("18F448", "40PIN"), ("18F458", "40PIN")]),
    ("18F1220/1320", "BIT16_B", NEW_16, "N", "N", [("18F1220", "18PIN"), ("18F1320", "18PIN")]),
    ("18F2x20/4x20", "BIT16_B", NEW_16, "N", "N",
     [("18F2220", "28NPIN"), ("18F2320", "28NPIN"), ("18F4220", "40PIN"), ("18F4320", "40PIN")]),
    ("18F2x31/4x31", "BIT16_B", NEW_16, "N", "N",
     [("18F2331", "28NPIN"), ("18F2431", "28NPIN"), ("18F4331", "40PIN"), ("18F4431", "40PIN")]),
    ("18F2455/2550/4455/4550", "BIT16_C", NEW_16, "N", "N",
     [("18F2455", "28NPIN", 0x1260), ("18F2550", "28NPIN", 0x1240), ("18F4455", "40PIN", 0x1220),
      ("18F4550", "40PIN", 0x1200), ("18F2458", "28NPIN"), ("18F2553", "28NPIN"), ("18F4458", "40PIN"),
      ("18F4553", "40PIN")]),
    ("18F2420/2520/4420/4520", "BIT16_C", NEW_16, "N", "N",
     [("18F2420", "28NPIN", 0x1140), ("18F2520", "28NPIN", 0x1100), ("18F4420", "40PIN", 0x10C0),
      ("18F4520", "40PIN", 0x1080), ("18F2423", "28NPIN"), ("18F2523", "28NPIN"), ("18F4423", "40PIN"),
      ("18F4523", "40PIN")]),
    ("18F2525/2620/4525/4620", "BIT16_C", NEW_16, "N", "N",
     [("18F2525", "28NPIN"), ("18F2620", "28NPIN"), ("18F4525", "40PIN"), ("18F4620", "40PIN"),
      ("18F2515", "28NPIN"), ("18F2610", "28NPIN"), ("18F4515", "40PIN"), ("18F4610", "40PIN")]),
]


def gpasm_info(chip):
    """The parsed `gpasm -s -p chip` output."""
    text = subprocess.run(["gpasm", "-s", "-p", chip.lower()], check=True, capture_output=True,
                          text=True).stdout
    info = {"words": []}
    word = setting = None
    for line in text.splitlines():
        if m := re.match(r"Class\s*:\s*(\S+)", line):
            info["class"] = m.group(1)
        elif m := re.match(r"Program Size\s*:\s*(\d+) (words|bytes)", line):
            size = int(m.group(1))
            info["rom_words"] = size // 2 if m.group(2) == "bytes" else size
        elif m := re.match(r"EEPROM Range\s*:\s*0x([0-9A-F]+) - 0x([0-9A-F]+)", line, re.I):
            info["eeprom"] = int(m.group(2), 16) - int(m.group(1), 16) + 1
        elif m := re.match(r"\s*Config Word\s*: address = 0x([0-9A-F]+), mask = 0x([0-9A-F]+), "
                           r"default = 0x([0-9A-F]+)", line, re.I):
            word = {"address": int(m.group(1), 16), "mask": int(m.group(2), 16),
                    "default": int(m.group(3), 16), "settings": []}
            info["words"].append(word)
        elif m := re.match(r"\s*Directive:\s*(\S+)", line):
            setting = {"name": m.group(1), "options": []}
            word["settings"].append(setting)
        elif m := re.match(r"\s*Option:\s*(\S+)\s*=\s*0x([0-9A-F]+)(\s*\(default\))?", line, re.I):
            setting["options"].append((m.group(1), int(m.group(2), 16), bool(m.group(3))))
    return info


def core_width(cls):
    return {"PIC12": 0xFFF, "PIC12E": 0xFFF, "PIC14": 0x3FFF, "PIC14E": 0x3FFF, "PIC16E": 0xFFFF}[cls]


def place_words(info):
    """Config words as (word number, shift, gputils word) and the word count."""
    if info["class"] == "PIC16E":
        # Word k is the byte pair at 0x300000 + 2(k-1), low byte first.
        return [((w["address"] - 0x300000) // 2 + 1, 8 * (w["address"] & 1), w) for w in info["words"]], 7
    base = min(w["address"] for w in info["words"])
    placed = [(w["address"] - base + 1, 0, w) for w in info["words"]]
    return placed, len(placed)


def settings_of(info, width):
    """Every setting as (word number, label, [(option name, full value, default)]), and FUSEBLANK."""
    placed, count = place_words(info)
    blank = [0] * (count + 1)
    if info["class"] != "PIC16E":
        blank = [width] * (count + 1)
    settings = []
    for number, shift, word in placed:
        unit = 0xFF if info["class"] == "PIC16E" else width
        erased = word["default"] & unit
        for s in word["settings"]:
            mask = 0
            for _, value, _ in s["options"]:
                mask |= value
            if mask == 0:
                continue  # nothing to choose: every option is the same pattern
            erased |= mask
            outside = width & ~(mask << shift)
            options = [(name, outside | (value << shift), default) for name, value, default in s["options"]]
            options.sort(key=lambda o: not o[2])  # the erased choice first
            settings.append({"word": number, "label": s["name"], "options": options, "mask": mask << shift})
        if info["class"] == "PIC16E":
            blank[number] |= erased << shift
        else:
            # Bits the chip keeps (bandgap) stay as gputils erases them; every
            # bit a setting controls must be 1 or options become unreachable.
            blank[number] = (word["default"] & width) | erased
    return settings, blank[1:]


def merge_numbered(settings):
    """Merges numbered block settings (CP0..CP3) into one until at most 34 remain."""
    while len(settings) > MAX_LISTS:
        groups = {}
        for i, s in enumerate(settings):
            if m := re.fullmatch(r"([A-Z]+)(\d+)", s["label"]):
                groups.setdefault((s["word"], m.group(1)), []).append(i)
        candidates = [g for g in groups.values() if len(g) > 1]
        if not candidates:
            raise SystemExit("too many settings and nothing to merge")
        group = max(candidates, key=len)
        members = [settings[i] for i in group]
        first = re.fullmatch(r"([A-Z]+)(\d+)", members[0]["label"])
        last = re.fullmatch(r"[A-Z]+(\d+)", members[-1]["label"])
        options = []
        for combo in itertools.product(*[m["options"] for m in members]):
            value = 0xFFFF
            for _, v, _ in combo:
                value &= v
            names = [c[0] for c in combo]
            options.append((combination_name(members, names), value, all(c[2] for c in combo)))
        options.sort(key=lambda o: not o[2])
        merged = {"word": members[0]["word"], "label": f"{first.group(1)}{first.group(2)}-{last.group(1)}",
                  "options": options, "mask": 0}
        settings = [merged if i == group[0] else s for i, s in enumerate(settings) if i not in group[1:]]
    return settings


def combination_name(members, names):
    if set(names) <= {"ON", "OFF"}:
        on = [re.fullmatch(r"[A-Z]+(\d+)", m["label"]).group(1) for m, n in zip(members, names) if n == "ON"]
        if not on:
            return "OFF"
        return "ON" if len(on) == len(names) else "ON " + ",".join(on)
    return "/".join(names)


def record(chip, socket, chip_id, core, fields, calword, bandgap):
    info = gpasm_info(chip)
    width = core_width(info["class"])
    settings, blank = settings_of(info, width)
    has_mclre = any(s["label"] == "MCLRE" for s in settings)
    if has_mclre != fields[2].startswith("Vpp"):
        raise SystemExit(f"{chip}: power sequence {fields[2]} does not suit its MCLR setting")
    settings = merge_numbered(settings)
    erase, flash, power, delay, tries, over, cpwarn = fields
    eeprom = info.get("eeprom", 0) if info["class"] != "PIC12" else 0
    lines = [
        f"CHIPname={chip}",
        "INCLUDE=Y",
        f"SocketImage={socket}",
        f"EraseMode={erase}",
        f"FlashChip={flash}",
        f"PowerSequence={power}",
        f"ProgramDelay={delay}",
        f"ProgramTries={tries}",
        f"OverProgram={over}",
        f"CoreType={core}",
        f"ROMsize={info['rom_words']:06X}",
        f"EEPROMsize=00{eeprom:04X}",
        "FUSEblank=" + " ".join(f"{w:04X}" for w in blank),
        f"CPwarn={cpwarn}",
        f"CALword={calword}",
        f"BandGap={bandgap}",
        "ICSPonly=N",
        f"ChipID={chip_id:04X}",
    ]
    for n, s in enumerate(settings, start=1):
        opts = " ".join(f'"{name}"={value:04X}' for name, value, _ in s["options"])
        lines.append(f'LIST{n} FUSE{s["word"]} "{s["label"]}" {opts}')
    return lines


def natural_key(chip):
    """12C508 < 12C508A < 12CE518 < 12F508 < 16F54 < 16F505 < 18F242 < 18F1220:
    the family (series and letters), then the number, then the suffix."""
    return [int(part) if part.isdigit() else part for part in re.findall(r"\d+|\D+", chip)]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "chipinfo.cid")
    # The selector offers the chips in file order, so the file is in the order
    # users look for a chip, not in the order of the family table.
    chips = []
    for _, core, fields, calword, bandgap, members in FAMILIES:
        for entry in members:
            chip_id = entry[2] if len(entry) > 2 else 0xFFFF
            chips.append((entry[0], entry[1], chip_id, core, fields, calword, bandgap))
    if len({c[0] for c in chips}) != len(chips):
        raise SystemExit("a chip is listed twice")
    chips.sort(key=lambda c: natural_key(c[0]))
    lines = []
    for chip in chips:
        lines += record(*chip)
        lines.append("")
    count = len(chips)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    tmp = out + ".tmp"
    with open(tmp, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))
    os.replace(tmp, out)
    print(f"{count} chips written to {out}")


if __name__ == "__main__":
    main()
