; A 14-bit program with EEPROM data, its ID and two configuration words.
        processor 16F88
        __config 0x2007, 0x3F62
        __config 0x2008, 0x3FFC
        __idlocs 0x1234
        org     0
        movlw   0x41
        movwf   0x20
        goto    0
        org     0x100
        dw      0x3FFF, 0x0000, 0x1234
        org     0x2100
        de      0x01, 0x02, 0x03, 0x41
        end
