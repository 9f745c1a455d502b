// Stand-in of the panel PC's status-LED library. It keeps the LED levels in memory.
// GPIO_Init's result can be forced through LDIO_SIM_INIT_RESULT (environment) or
// LdioSim_SetInitResult so the failure paths of the monitor can be exercised.
#include "ldio.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {
// Guards every global below; each function that reads or changes them holds it for its whole body.
std::mutex g_mutex;
// One level per possible unsigned char index, so any pin or LED number fits; -1 means never
// written.
int g_values[256];
int g_writes = 0;
int g_initMask = -1;
int g_initResult = 0;
int g_writeResult = 1;
bool g_ready = false;

// Lazy first-use setup, run with g_mutex held: marks all levels unwritten and takes the init
// result from the environment, so a later LdioSim_SetInitResult wins over it.
void ensureReady()
{
    if (g_ready)
        return;
    for (int &v : g_values)
        v = -1;
    if (const char *env = std::getenv("LDIO_SIM_INIT_RESULT"))
        g_initResult = std::atoi(env);
    g_ready = true;
}
} // namespace

extern "C" {

int GPIO_Ver(void) { return 0x0100; }

int GPIO_Init(int mask)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ensureReady();
    g_initMask = mask;
    return g_initResult;
}

int GPIO_Read(unsigned char pin)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ensureReady();
    // Unwritten pins read as 0 here, while LdioSim_LastValue shows -1 for them.
    return g_values[pin] < 0 ? 0 : g_values[pin];
}

int GPIO_Write(unsigned char led, unsigned char value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ensureReady();
    ++g_writes;
    // With a forced failure result the write is still counted, but the stored level stays
    // unchanged.
    if (g_writeResult == 1)
        g_values[led] = value;
    return g_writeResult;
}

void LdioSim_Reset(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ready = false;
    g_writes = 0;
    g_initMask = -1;
    g_initResult = 0;
    g_writeResult = 1;
    ensureReady();
}

void LdioSim_SetInitResult(int result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ensureReady();
    g_initResult = result;
}

void LdioSim_SetWriteResult(int result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_writeResult = result;
}

int LdioSim_WriteCount(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_writes;
}

int LdioSim_LastValue(unsigned char led)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ensureReady();
    return g_values[led];
}

int LdioSim_InitMask(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_initMask;
}
}
