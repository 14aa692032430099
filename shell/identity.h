// The anonymous installation identifier: 24 bits folded from a sequential UUID's node bytes
// (the network address), so the stored figure identifies the machine without revealing it.
#pragma once
#include <cstdint>

// data4 is the UUID's last eight-byte group; bytes 2..7 are the node.
uint32_t identifierFromUuid(const uint8_t data4[8]);
