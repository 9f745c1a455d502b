#pragma once
// Status-LED library of the panel PC: the functions the monitor calls, and a simulation
// interface of this stand-in so tests can see what was written.
#ifdef __cplusplus
extern "C" {
#endif

int GPIO_Ver(void);
int GPIO_Init(int mask);                               // -1 on failure
int GPIO_Read(unsigned char pin);
int GPIO_Write(unsigned char led, unsigned char value); // 1 on success

// Simulation control (stand-in only).
void LdioSim_Reset(void);
void LdioSim_SetInitResult(int result);
void LdioSim_SetWriteResult(int result);
int LdioSim_WriteCount(void);
int LdioSim_LastValue(unsigned char led);             // -1 when never written
int LdioSim_InitMask(void);                           // mask of the last GPIO_Init, -1 = never

#ifdef __cplusplus
}
#endif
