// config-fields
// Prints the layout of the two stored settings records, one field a line, tab-separated:
//   field  record  offset  size  type  default
// record is Config or LocalConfig; type is u8, i32, u32, f32, text, bytes or u32[]; default
// is the field's built-in default as the hex of its stored bytes (exact for floats and
// text). Read by the end-to-end tests, so they pack records by field name from the same
// table the program uses instead of keeping offsets of their own.
#include <cstdio>

#include "settings/config.h"
#include "settings/field_controls.h"

namespace {

const char* TypeName(FieldType t) {
  switch (t) {
    case FieldType::kU8: return "u8";
    case FieldType::kI32: return "i32";
    case FieldType::kU32: return "u32";
    case FieldType::kF32: return "f32";
    case FieldType::kText: return "text";
    case FieldType::kBytes: return "bytes";
    case FieldType::kU32Array: return "u32[]";
  }
  return "?";
}

void PrintField(const FieldControl& fc) {
  const bool config = fc.record == FieldRecord::kConfig;
  const unsigned char* defaults =
      config ? reinterpret_cast<const unsigned char*>(&kDefaultConfig)
             : reinterpret_cast<const unsigned char*>(&kDefaultLocalConfig);
  std::printf("%s\t%s\t%u\t%u\t%s\t", fc.field, config ? "Config" : "LocalConfig",
              unsigned(fc.offset), unsigned(fc.size), TypeName(fc.type));
  for (unsigned i = 0; i < fc.size; ++i) std::printf("%02x", defaults[fc.offset + i]);
  std::putchar('\n');
}

}  // namespace

int main() {
  std::printf("field\trecord\toffset\tsize\ttype\tdefault\n");
  // Second controls of a field (a variant) describe no new bytes.
  for (size_t i = 0; i < kFieldControlCount; ++i)
    if (kFieldControls[i].variant == nullptr) PrintField(kFieldControls[i]);
  return 0;
}
