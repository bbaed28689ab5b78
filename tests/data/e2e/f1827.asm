; A small image of every memory of the PIC16F1827: program words, the IDs,
; both configuration words and data EEPROM. Built with: gpasm -p16f1827 f1827.asm
    list p=16f1827
    #include <p16f1827.inc>
    __config _CONFIG1, _FOSC_INTOSC & _WDTE_OFF & _PWRTE_ON & _MCLRE_ON & _CP_OFF & _CPD_OFF
    __config _CONFIG2, _PLLEN_OFF & _LVP_ON
    __idlocs 0x1234
    org 0
    goto start
    org 4
    retfie
start:
    movlw 0x55
    movwf PORTB
    goto start
    org 0xF000
    de 0x11, 0x22, 0x33
    end
