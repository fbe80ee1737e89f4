; A 16-bit program past 16 KB: its bytes at 0x4000 and 0x4200 are program
; memory, where 14-bit files keep their ID and EEPROM.
        processor 18F452
        errorlevel -220
        org     0
        goto    0x4000
        org     0x4000
        db      0x12, 0x34, 0x56, 0x78
        org     0x4200
        db      0x9A, 0xBC, 0xDE, 0xF0
        end
