; A 12-bit program with its ID, configuration and calibration word.
        processor 12F508
        __config 0xFEA
        __idlocs 0x1234
        org     0
        movwf   0x05
        movlw   0x41
        movwf   0x06
        goto    1
        org     0x1FF
        movlw   0x50
        end
