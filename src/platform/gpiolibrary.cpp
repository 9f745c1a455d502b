/*
 * Loads a GPIO library at run time and resolves four of its functions, keeping them in one
 * process-wide GpioLibrary. SetStatusLed drives a status LED through that object. load calls reset
 * first, so loading again unloads the previous library. The object becomes available only after
 * all four functions resolve and the init call does not return -1; until then write returns -1.
 */
#include "gpiolibrary.h"

#include <QLibrary>

#include <glog/logging.h>

GpioLibrary &GpioLibrary::instance()
{
    static GpioLibrary lib;
    return lib;
}

// Clearing every pointer and the flag makes write refuse until a later load succeeds.
void GpioLibrary::reset()
{
    if (m_lib) {
        m_lib->unload();
        delete m_lib;
    }
    m_lib = nullptr;
    m_available = false;
    m_ver = nullptr;
    m_init = nullptr;
    m_read = nullptr;
    m_write = nullptr;
}

bool GpioLibrary::load(const QString &name)
{
    reset();
    m_lib = new QLibrary(name);
    if (!m_lib->load()) {
        LOG(INFO) << "LDIO_DLL.dll 加载失败:" << m_lib->errorString().toStdString();
        return false;
    }
    struct Symbol {
        const char *name;
        QFunctionPointer *target;
    };
    QFunctionPointer ver = nullptr, init = nullptr, read = nullptr, write = nullptr;
    const Symbol symbols[] = {
        {"GPIO_Ver", &ver}, {"GPIO_Init", &init}, {"GPIO_Read", &read}, {"GPIO_Write", &write}};
    // Symbols are resolved in table order, and init is called as soon as it resolves, before read
    // and write are looked up. Any failure returns with m_available still false.
    for (const Symbol &s : symbols) {
        *s.target = m_lib->resolve(s.name);
        if (!*s.target) {
            LOG(INFO) << s.name << " 函数解析失败";
            return false;
        }
        if (s.target == &init) {
            if (reinterpret_cast<InitFn>(init)(0xFFFF) == -1)
                return false;
            LOG(INFO) << "初始化成功";
        }
    }
    m_ver = reinterpret_cast<VerFn>(ver);
    m_init = reinterpret_cast<InitFn>(init);
    m_read = reinterpret_cast<ReadFn>(read);
    m_write = reinterpret_cast<WriteFn>(write);
    m_available = true;
    return true;
}

int GpioLibrary::write(unsigned char led, unsigned char value)
{
    if (!m_available || !m_write)
        return -1;
    return m_write(led, value);
}

void SetStatusLed(int led, int on)
{
    LOG(INFO) << "SetStatusLed led " << led << " on " << on;
    GpioLibrary &gpio = GpioLibrary::instance();
    if (!gpio.available()) {
        LOG(INFO) << "LD GPIO J6412 LED 因初始化失败, 导致写入失败";
        return;
    }
    // A write counts as successful only when the library returns 1; any other value is logged.
    if (gpio.write(static_cast<unsigned char>(led), static_cast<unsigned char>(on)) != 1)
        LOG(INFO) << "LED 写入失败";
}
