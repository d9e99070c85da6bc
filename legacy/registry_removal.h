#pragma once
// Registry entries of the uninstall description: one value, or a key with
// all its subkeys.
#include "legacy/inf_rules.h"

namespace vd::legacy {

// An uninstall entry ("...\CurrentVersion\Uninstall\<name>") is deleted only
// when its DisplayName or Publisher names the vendor: such names are
// generic, and the entry may belong to another product.
void DeleteRegistry(const RegistryEntry& entry);

}  // namespace vd::legacy
