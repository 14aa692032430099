/*
 * Each output byte XORs node byte i with node byte i+3, with the first pair highest.
 */
#include "shell/identity.h"

uint32_t identifierFromUuid(const uint8_t data4[8]) {
  const uint8_t* node = data4 + 2;
  return (uint32_t(node[0] ^ node[3]) << 16) | (uint32_t(node[1] ^ node[4]) << 8) |
         uint32_t(node[2] ^ node[5]);
}
