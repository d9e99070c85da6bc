#pragma once
// Application definition files (ADF): XML documents, read through the
// platform's old XML document class (IXMLDocument), that tell the agent which
// tray menu entries an application adds, which COM class serves them, whether
// the application has an icon state, and tell the update engine the classes of
// its "update" and "senddata" handlers.
//
// Public surface of the vd_adf library (stable; other subsystems use it):
//   Definition, LoadDefinition      one parsed file, root element kept alive
//   ChildByTag, ElementChildren,
//   ElementTag, ElementAttribute    element access with ANSI strings
//   ParseClsid, HandlerClassOf      CLSID text and "update"/"senddata" classes
//   DefaultMainDefinitionPath,
//   ApplicationDefinitionFiles,
//   DiscoverApplicationDefinitions  where the files are
//   IconStateEntry, LoadIconStateEntries
//   StripBrandPrefix (brand_prefix.h), the menu model (menu_model.h)
// This library defines CLSID_XMLDocument and the three IXML* interface ids,
// which no MinGW import library provides: programs linking it must not
// define them again.
#include <windows.h>
#include <msxml.h>

#include <string>
#include <vector>

#include "brand_prefix.h"
#include "support/owners.h"

namespace vd::adf {

extern const char kMainDefinitionName[];  // "vdbastn.adf"

// One loaded file. The document is held with the root because elements of the
// platform's XML class may not keep their document alive on their own.
struct Definition {
    std::string path;
    ComPtr<IXMLDocument> document;
    ComPtr<IXMLElement> root;
};

// Creates the XML document object, loads "file://<path>" and takes its root.
// S_OK with *out filled; a failure HRESULT (the file is missing, empty, larger
// than kMaxDefinitionBytes, malformed or without root) leaves *out untouched.
// COM must be initialized.
constexpr DWORD kMaxDefinitionBytes = 4 * 1024 * 1024;
HRESULT LoadDefinition(const char* path, Definition* out);

// The element's tag name as the XML class reports it (the platform's class
// reports tag names upper-cased); empty for text and comment nodes.
std::string ElementTag(IXMLElement* element);
// The element's child elements in document order (none when it has none).
std::vector<ComPtr<IXMLElement>> ElementChildren(IXMLElement* element);
// The first child whose tag is `tag`, compared without regard to case as the
// XML class's lookup by name does. Null when there is none.
ComPtr<IXMLElement> ChildByTag(IXMLElement* element, const char* tag);
// A string attribute, copied to the ANSI code page. False when the attribute
// is absent or not a string; *value is then emptied.
bool ElementAttribute(IXMLElement* element, const char* name, std::string* value);

// Braced CLSID text to a CLSID. False (and *clsid zeroed) when the text is not
// a braced CLSID.
bool ParseClsid(const std::string& text, CLSID* clsid);
// The class named by the "clsid" attribute of the root's child `tag` (such as
// "update" or "senddata"). False when the child is absent, or its clsid is
// missing, malformed or all zero.
bool HandlerClassOf(IXMLElement* root, const char* tag, CLSID* clsid);

// "<programDir>\vdbastn.adf": the suite's main definition unless the
// customization "AdfPath" names another existing file.
std::string DefaultMainDefinitionPath(const char* programDir);
// Full paths "<programDir>\App\<name>" of every "*.adf" file there, in the
// order the file system lists them; no recursion, directories skipped.
std::vector<std::string> ApplicationDefinitionFiles(const char* programDir);
// Loads every application definition; files that cannot be loaded are skipped.
// Returns the number loaded (= out->size()).
size_t DiscoverApplicationDefinitions(const char* programDir, std::vector<Definition>* out);

// An application whose icon state the agent polls.
struct IconStateEntry {
    std::string name;  // root "name", brand prefix stripped, at most 259 characters
    CLSID clsid;
};
// One entry per root with a "name", a non-zero "clsid" and "hasiconstate"
// beginning with "1", in the order of the definitions.
std::vector<IconStateEntry> LoadIconStateEntries(const std::vector<Definition>& definitions);

}  // namespace vd::adf
