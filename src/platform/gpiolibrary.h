#pragma once

#include <QString>

class QLibrary;

// The panel PC's status-LED library, loaded by name at start-up. When it is missing or its
// initialisation fails, the LEDs are simply not driven.
class GpioLibrary {
public:
    static GpioLibrary &instance();

    // Loads the library (file name or path; a bare name is looked up the usual way) and
    // resolves GPIO_Ver, GPIO_Init, GPIO_Read, GPIO_Write, then calls GPIO_Init(0xFFFF).
    // Returns whether the LEDs can be driven. Logs every failure.
    bool load(const QString &name);
    bool available() const { return m_available; }

    // GPIO_Write(led, value); returns its result (1 = success), or -1 when unavailable.
    int write(unsigned char led, unsigned char value);

    // Forgets the loaded library (tests load several variants).
    void reset();

private:
    GpioLibrary() = default;
    using VerFn = int (*)();
    using InitFn = int (*)(int);
    using ReadFn = int (*)(unsigned char);
    using WriteFn = int (*)(unsigned char, unsigned char);

    QLibrary *m_lib = nullptr;
    bool m_available = false;
    VerFn m_ver = nullptr;
    InitFn m_init = nullptr;
    ReadFn m_read = nullptr;
    WriteFn m_write = nullptr;
};

// LED 0 = LED 3 green, 1 = LED 3 red, 2 = LED 2 green, 3 = LED 2 red.
void SetStatusLed(int led, int on);
