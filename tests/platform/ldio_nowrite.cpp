// A status-LED library without GPIO_Write.
extern "C" {
int GPIO_Ver(void) { return 1; }
int GPIO_Init(int) { return 0; }
int GPIO_Read(unsigned char) { return 0; }
}
