/*
 * binding.cpp — libraries whose lazily bound calls name routines that no
 * loaded library defines (see binding.h).
 *
 * The routines a library's calls name are those of its procedure-linkage
 * relocations: each names a symbol of the library's dynamic symbol table.
 * One that the library leaves undefined, that is not weak (an undefined
 * weak routine binds to nothing without ending the process) and that the
 * global scope does not define cannot be bound.  The global scope holds the
 * program, the libraries it was linked with and every library opened with
 * global symbols, as the library's own dependencies are.
 */
#include "core/interface/binding.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/evaluator/errors.h"

int dl_unbound_count = 0;

namespace {
struct unbound_library {
  const link_map *map;                // the dynamic linker's record of the library
  std::string file, path;             // the file as opened, the path as given
  // the routines named and not yet defined, with the versions asked for
  std::vector<std::pair<std::string, std::string>> missing;
};
std::vector<unbound_library> unbound;

// An address of the library's dynamic section: the dynamic linker has
// relocated them on this platform; an unrelocated one is an offset.
uintptr_t dynamic_address(const link_map *lm, uintptr_t p) { return p < lm->l_addr ? p + lm->l_addr : p; }

// Whether the global scope defines the routine: under its name, or under
// the version the library asks for (a routine kept only in an older
// version, which a lookup by name alone does not find).
bool defined(const char *name, const char *version) {
  return dlsym(RTLD_DEFAULT, name) || (version && dlvsym(RTLD_DEFAULT, name, version));
}

// The routines that the library's procedure-linkage relocations name and
// that it leaves undefined, not weak, with the versions it asks for
// (empty for none).
std::vector<std::pair<std::string, std::string>> named_undefined(const link_map *lm) {
  std::vector<std::pair<std::string, std::string>> out;
  uintptr_t jmprel = 0, symtab = 0, strtab = 0, versym = 0, verneed = 0;
  size_t pltrelsz = 0, strsz = 0, verneednum = 0;
  long pltrel = DT_RELA;
  for (const ElfW(Dyn) *d = lm->l_ld; d && d->d_tag != DT_NULL; d++) {
    switch (d->d_tag) {
      case DT_JMPREL: jmprel = dynamic_address(lm, d->d_un.d_ptr); break;
      case DT_PLTRELSZ: pltrelsz = d->d_un.d_val; break;
      case DT_PLTREL: pltrel = (long)d->d_un.d_val; break;
      case DT_SYMTAB: symtab = dynamic_address(lm, d->d_un.d_ptr); break;
      case DT_STRTAB: strtab = dynamic_address(lm, d->d_un.d_ptr); break;
      case DT_STRSZ: strsz = d->d_un.d_val; break;
      case DT_VERSYM: versym = dynamic_address(lm, d->d_un.d_ptr); break;
      case DT_VERNEED: verneed = dynamic_address(lm, d->d_un.d_ptr); break;
      case DT_VERNEEDNUM: verneednum = d->d_un.d_val; break;
      default: break;
    }
  }
  if (!jmprel || !symtab || !strtab || pltrel != DT_RELA) return out;
  const char *str = reinterpret_cast<const char *>(strtab);
  // The name of the version with index v that the library needs, or null.
  auto version_of = [&](unsigned v) -> const char * {
    uintptr_t at = verneed;
    for (size_t k = 0; at && k < verneednum; k++) {
      const auto *vn = reinterpret_cast<const ElfW(Verneed) *>(at);
      uintptr_t aux = at + vn->vn_aux;
      for (unsigned j = 0; j < vn->vn_cnt; j++) {
        const auto *va = reinterpret_cast<const ElfW(Vernaux) *>(aux);
        if ((va->vna_other & 0x7fff) == v && va->vna_name < strsz) return str + va->vna_name;
        aux += va->vna_next;
      }
      if (!vn->vn_next) break;
      at += vn->vn_next;
    }
    return nullptr;
  };
  const auto *rel = reinterpret_cast<const ElfW(Rela) *>(jmprel);
  size_t n = pltrelsz / sizeof(ElfW(Rela));
  for (size_t i = 0; i < n; i++) {
    if (ELF64_R_TYPE(rel[i].r_info) != R_X86_64_JUMP_SLOT) continue;
    size_t index = ELF64_R_SYM(rel[i].r_info);
    const auto &sym = reinterpret_cast<const ElfW(Sym) *>(symtab)[index];
    if (sym.st_shndx != SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_WEAK || sym.st_name >= strsz) continue;
    unsigned v = versym ? reinterpret_cast<const ElfW(Half) *>(versym)[index] & 0x7fff : 0;
    const char *version = v > 1 ? version_of(v) : nullptr;
    if (!defined(str + sym.st_name, version)) out.emplace_back(str + sym.st_name, version ? version : "");
  }
  return out;
}

// The names of the list, for a message: the first few, then how many more.
std::string listed(const std::vector<std::pair<std::string, std::string>> &names) {
  std::string s = names[0].first;
  size_t shown = names.size() < 4 ? names.size() : 3;
  for (size_t i = 1; i < shown; i++) s += ", " + names[i].first;
  if (shown < names.size()) s += " and " + std::to_string(names.size() - shown) + " more";
  return s;
}
}  // namespace

void dl_note_unbound(void *h, const char *file, const char *path, s_evaluator *ev) {
  link_map *lm = nullptr;
  if (!h || dlinfo(h, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return;
  for (auto &u : unbound)
    if (u.map == lm) return;  // known already (opened again under another path)
  auto missing = named_undefined(lm);
  if (missing.empty()) return;
  S_warning_ev(ev, "%s: undefined symbol%s: %s", path, missing.size() > 1 ? "s" : "", listed(missing).c_str());
  unbound.push_back({lm, file, path, std::move(missing)});
  dl_unbound_count = (int)unbound.size();
}

void dl_forget_unbound(const char *file) {
  for (size_t i = 0; i < unbound.size(); i++) {
    if (unbound[i].file != file) continue;
    // (closing drops one reference; the library may still be loaded)
    if (void *still = dlopen(file, RTLD_LAZY | RTLD_NOLOAD)) {
      dlclose(still);
      return;
    }
    unbound.erase(unbound.begin() + (long)i);
    dl_unbound_count = (int)unbound.size();
    return;
  }
}

void dl_check_callable_slow(void *f, const char *routine, s_evaluator *ev) {
  Dl_info info{};
  link_map *lm = nullptr;
  if (!f || !dladdr1(f, &info, reinterpret_cast<void **>(&lm), RTLD_DL_LINKMAP) || !lm) return;
  for (size_t i = 0; i < unbound.size(); i++) {
    unbound_library &u = unbound[i];
    if (u.map != lm) continue;
    // a library opened since may define them now
    std::vector<std::pair<std::string, std::string>> still;
    for (auto &m : u.missing)
      if (!defined(m.first.c_str(), m.second.empty() ? nullptr : m.second.c_str())) still.push_back(m);
    if (still.empty()) {
      unbound.erase(unbound.begin() + (long)i);
      dl_unbound_count = (int)unbound.size();
      return;
    }
    u.missing = still;
    S_error_ev(ev, "\"%s\" cannot be called: %s: undefined symbol%s: %s", routine[0] == '_' ? routine + 1 : routine,
               u.path.c_str(), still.size() > 1 ? "s" : "", listed(still).c_str());
  }
}
