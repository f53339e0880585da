// A 32-bit linear congruential generator with the classic C library constants.
#include "play/random.h"

uint32_t randomState;

int Random()
{
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

void SeedRandom(uint32_t seed)
{
    randomState = seed;
}
