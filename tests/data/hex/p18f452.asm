; A 16-bit program with EEPROM data, ID bytes and configuration set by name,
; protection bits included (configuration words 5 and 6).
        processor 18F452
        errorlevel -220
        CONFIG  OSC = HS, WDT = OFF, LVP = OFF, CP0 = ON, WRTB = ON
        org     0
        movlw   0x41
        movwf   0x20, 0
        goto    0
        org     0x100
        db      0x12, 0x34, 0x56
        org     0x200000
        db      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08
        org     0xF00000
        de      0x11, 0x22, 0x33
        end
