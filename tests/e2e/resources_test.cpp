// What build/bin/Schemora.exe carries besides its code, read back from the file: the icon groups
// and their images, the manifest, the version block and the two RCDATA resources, all with the
// neutral language.
#include "embedded_loader.h"
#include "launcher_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace {

// The path is built on the first call and kept, so callers may hold the reference for the whole
// run.
const std::wstring& programPath() {
    static const std::wstring path = binPath(L"Schemora.exe");
    return path;
}

// The executable mapped as data, for the whole test program.
HMODULE programImage() {
    // The static runs the load once and keeps its result, even a null one, which the fixture's
    // SetUp turns into a failure. Mapping as data runs none of the program's code. The handle is
    // not freed, because the tests share it.
    static HMODULE image =
        LoadLibraryExW(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return image;
}

// Copies one resource into the caller's string, so the result does not depend on the mapping. On
// false, *bytes keeps what it held. Memory from LockResource belongs to the mapped image and needs
// no release.
bool resourceBytes(LPCWSTR type, WORD id, std::string* bytes) {
    HRSRC found = FindResourceExW(programImage(), type, MAKEINTRESOURCEW(id), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    if (found == nullptr) return false;
    HGLOBAL loaded = LoadResource(programImage(), found);
    const char* data = loaded != nullptr ? (const char*)LockResource(loaded) : nullptr;
    if (data == nullptr) return false;
    bytes->assign(data, SizeofResource(programImage(), found));
    return true;
}

// Reads a little-endian number, so the bytes 34 12 give 0x1234. A read that would pass the end
// gives 0, which lets the layout walkers below stop without a bounds check of their own. The
// unsigned casts keep bytes from 0x80 up from being sign-extended.
uint16_t u16(const std::string& bytes, size_t at) {
    return at + 2 <= bytes.size() ? (uint16_t)((unsigned char)bytes[at] | (unsigned char)bytes[at + 1] << 8) : 0;
}

// Each half is bounds-checked by itself, so a value cut off after two bytes keeps its low half and
// has 0 for the high one.
uint32_t u32(const std::string& bytes, size_t at) {
    return (uint32_t)u16(bytes, at) | (uint32_t)u16(bytes, at + 2) << 16;
}

// PNG stores its numbers with the high byte first: 00 00 01 00 is 256 here, where u32 would read
// 65536.
uint32_t u32BigEndian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && at + i < bytes.size(); i++) value = value << 8 | (unsigned char)bytes[at + i];
    return value;
}

class BuildResources : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
    // programImage() without checking it.
    void SetUp() override { ASSERT_NE(programImage(), nullptr) << "cannot map " << utf8(programPath()); }
};

//--- the table of resources

typedef std::tuple<WORD, WORD, WORD> ResourceKey;  // type, id, language

// Keys hold numbers only, so a resource identified by text cannot become one and goes to the
// second list, which the test requires to be empty.
struct ResourceListing {
    std::vector<ResourceKey> keys;
    std::vector<std::string> named;  // resources with a type or a name given as text
};

// The innermost of three nested callbacks: listType receives each type, listName each name of that
// type, and this one each language of that name. The context is the ResourceListing of the test,
// handed down unchanged.
BOOL CALLBACK listLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR context) {
    ResourceListing* listing = (ResourceListing*)context;
    if (!IS_INTRESOURCE(type) || !IS_INTRESOURCE(name)) {
        // IS_INTRESOURCE must be asked before the pointer is read as text, since a numeric id is
        // only a small number in pointer form. An RCDATA resource named PAGE would be listed as
        // 10/PAGE.
        listing->named.push_back((IS_INTRESOURCE(type) ? std::to_string((ULONG_PTR)type) : utf8(type)) + "/" +
                                 (IS_INTRESOURCE(name) ? std::to_string((ULONG_PTR)name) : utf8(name)));
        return TRUE;
    }
    listing->keys.emplace_back((WORD)(ULONG_PTR)type, (WORD)(ULONG_PTR)name, language);
    return TRUE;
}

// Returning TRUE keeps the enumeration going; FALSE would end it early and leave the listing
// short.
BOOL CALLBACK listName(HMODULE image, LPCWSTR type, LPWSTR name, LONG_PTR context) {
    EnumResourceLanguagesW(image, type, name, listLanguage, context);
    return TRUE;
}

BOOL CALLBACK listType(HMODULE image, LPWSTR type, LONG_PTR context) {
    EnumResourceNamesW(image, type, listName, context);
    return TRUE;
}

TEST_F(BuildResources, AreExactlyTheListedOnesAllLanguageNeutral) {
    ResourceListing listing;
    // The enumeration calls back before it returns, so passing the address of a local is enough.
    ASSERT_TRUE(EnumResourceTypesW(programImage(), listType, (LONG_PTR)&listing));
    std::string named;
    for (const std::string& name : listing.named) named += " " + name;
    EXPECT_TRUE(listing.named.empty()) << "resources named by text:" << named;

    std::vector<ResourceKey> expected;
    // Twenty images are ten for each of the two icon groups, numbered through: 1 to 10, then 11 to
    // 20.
    for (WORD id = 1; id <= 20; id++) expected.emplace_back((WORD)(ULONG_PTR)RT_ICON, id, 0);
    expected.emplace_back((WORD)(ULONG_PTR)RT_GROUP_ICON, 1, 0);
    expected.emplace_back((WORD)(ULONG_PTR)RT_GROUP_ICON, 2, 0);
    expected.emplace_back((WORD)(ULONG_PTR)RT_RCDATA, 101, 0);
    expected.emplace_back((WORD)(ULONG_PTR)RT_RCDATA, 102, 0);
    expected.emplace_back((WORD)(ULONG_PTR)RT_MANIFEST, 1, 0);
    expected.emplace_back((WORD)(ULONG_PTR)RT_VERSION, 1, 0);
    // Both lists are sorted because the order of enumeration is not part of what is tested. They
    // stay vectors, so an extra, missing or repeated entry makes them differ.
    std::sort(expected.begin(), expected.end());
    std::sort(listing.keys.begin(), listing.keys.end());

    std::string found;
    for (const ResourceKey& key : listing.keys) {
        found += " " + std::to_string(std::get<0>(key)) + "/" + std::to_string(std::get<1>(key)) + "@" +
                 std::to_string(std::get<2>(key));
    }
    EXPECT_TRUE(listing.keys == expected) << "type/id@language found:" << found;
}

//--- icons

const int ICON_SIZES[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
// The literal also has a terminating zero, which is not part of the signature; that is why the
// comparison below passes a length of 8.
const char PNG_SIGNATURE[] = "\x89PNG\r\n\x1a\n";

// A group resource and the image ids it refers to: firstImage is the id of its smallest image, and
// the others follow without gaps.
struct IconGroup {
    const char* name;
    WORD group;
    WORD firstImage;
};

// Found by GoogleTest through the argument's namespace; without it a failed parameter would be
// printed as raw bytes.
void PrintTo(const IconGroup& icon, std::ostream* out) {
    *out << "group " << icon.group;
}

class IconGroups : public BuildResources, public ::testing::WithParamInterface<IconGroup> {};

// Walks the group's directory and follows each entry to its RT_ICON resource, so directory and
// images are checked against each other as well as against the expected sizes.
TEST_P(IconGroups, HoldTenSquareImagesSmallestFirst) {
    const IconGroup& icon = GetParam();
    std::string directory;
    ASSERT_TRUE(resourceBytes(RT_GROUP_ICON, icon.group, &directory));
    // A 6-byte header and ten 14-byte entries make 146 bytes. This is fatal because the loop
    // indexes the directory directly.
    ASSERT_EQ(directory.size(), 6u + 10u * 14u);
    EXPECT_EQ(u16(directory, 0), 0);  // reserved
    EXPECT_EQ(u16(directory, 2), 1);  // icons, not cursors
    ASSERT_EQ(u16(directory, 4), 10);

    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE("image " + std::to_string(i + 1) + " of group " + std::to_string(icon.group));
        const int size = ICON_SIZES[i];
        // The third image (i = 2) has its entry at 6 + 28 = 34.
        const size_t entry = 6 + 14 * (size_t)i;
        // The size fields are single bytes and cannot hold 256, which the format writes as 0.
        EXPECT_EQ((unsigned char)directory[entry], size == 256 ? 0 : size);      // width
        EXPECT_EQ((unsigned char)directory[entry + 1], size == 256 ? 0 : size);  // height
        EXPECT_EQ((unsigned char)directory[entry + 2], 0);                       // no palette
        EXPECT_EQ(u16(directory, entry + 4), 1);                                 // planes
        EXPECT_EQ(u16(directory, entry + 6), 32);                                // bits per pixel
        const WORD id = u16(directory, entry + 12);
        // For the second group, whose images start at 11, the last entry (i = 9) must name image
        // 20.
        EXPECT_EQ(id, icon.firstImage + i);

        std::string image;
        ASSERT_TRUE(resourceBytes(RT_ICON, id, &image)) << "no icon image " << id;
        // The length recorded in the directory must be that of the image resource itself.
        EXPECT_EQ(u32(directory, entry + 8), image.size());
        if (size == 256) {
            ASSERT_EQ(image.compare(0, 8, PNG_SIGNATURE, 8), 0) << "not a PNG";
            // 33 bytes cover the 8-byte signature and the whole IHDR chunk: 4 for its length, 4
            // for its type, 13 of data and 4 of checksum. The reads up to offset 25 rely on this.
            ASSERT_GE(image.size(), 33u);
            EXPECT_EQ(image.substr(12, 4), "IHDR");
            EXPECT_EQ(u32BigEndian(image, 16), 256u);
            EXPECT_EQ(u32BigEndian(image, 20), 256u);
            EXPECT_EQ((unsigned char)image[24], 8);  // bits per channel
            EXPECT_EQ((unsigned char)image[25], 6);  // RGBA
        } else {
            // A DIB: the header, the 32-bit colour rows, then the one-bit mask rows.
            ASSERT_GE(image.size(), 40u);
            EXPECT_EQ(u32(image, 0), 40u);                      // BITMAPINFOHEADER
            EXPECT_EQ((int32_t)u32(image, 4), size);            // width
            EXPECT_EQ((int32_t)u32(image, 8), 2 * size);        // colour and mask
            EXPECT_EQ(u16(image, 12), 1);                       // planes
            EXPECT_EQ(u16(image, 14), 32);                      // bits per pixel
            EXPECT_EQ(u32(image, 16), (uint32_t)BI_RGB);        // uncompressed
            // Mask rows are padded to whole 32-bit words: 20 pixels take (20 + 31) / 32 * 4 = 4
            // bytes, 40 pixels take 8.
            const size_t maskRow = ((size_t)size + 31) / 32 * 4;
            // For 16 pixels this is 40 + 1024 + 64 = 1128 bytes. Colour rows need no padding,
            // since each pixel already fills 32 bits.
            EXPECT_EQ(image.size(), 40 + (size_t)size * size * 4 + maskRow * size);
        }
        // The fields can all be right and the pixels still unreadable, so the system decodes the
        // image too. Asking for the image's own size avoids scaling.
        HICON decoded = CreateIconFromResourceEx((PBYTE)&image[0], (DWORD)image.size(), TRUE, 0x00030000, size,
                                                 size, LR_DEFAULTCOLOR);
        EXPECT_NE(decoded, nullptr) << "the system cannot decode image " << id;
        if (decoded != nullptr) DestroyIcon(decoded);
    }
}

// The last argument names each case after its group, so reports show Application and Document
// instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(, IconGroups,
                         ::testing::Values(IconGroup{"Application", 1, 1}, IconGroup{"Document", 2, 11}),
                         [](const ::testing::TestParamInfo<IconGroup>& info) { return std::string(info.param.name); });

//--- manifest: a small XML reader that resolves namespaces and keeps each element's path

struct XmlElement {
    std::string path;       // local names from the root, joined by '/'
    std::string localName;
    std::string space;      // the namespace URI
    std::map<std::string, std::string> attributes;  // by qualified name, entities decoded
    std::string text;       // the element's own character data, trimmed
};

// One pass from left to right that does not look again at what it has produced: &amp;lt; becomes
// &lt; and not a bare <. Other references, such as numeric ones, are copied as they stand.
std::string decodeEntities(const std::string& raw) {
    static const std::pair<const char*, char> ENTITIES[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t at = 0; at < raw.size();) {
        bool replaced = false;
        for (const auto& entity : ENTITIES) {
            size_t length = strlen(entity.first);
            if (raw.compare(at, length, entity.first) == 0) {
                out += entity.second;
                at += length;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += raw[at++];
    }
    return out;
}

// Text made only of white space gives an empty string. Otherwise both searches succeed: for " ab "
// they find 1 and 2, a length of 2.
std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Reads the text once from left to right and appends elements in document order, so the root comes
// first. The stack holds the elements still open. False means a tag or comment without an end, an
// attribute without a quoted value, an end tag that does not match, or an element left open;
// *elements may then be partly filled.
bool parseXml(const std::string& xml, std::vector<XmlElement>* elements) {
    struct Open {
        // An index and not a pointer, because appending to the elements vector can move its
        // contents.
        size_t index;
        std::string qualifiedName;
        std::map<std::string, std::string> prefixes;  // "" is the default namespace
    };
    std::vector<Open> stack;
    for (size_t at = 0; at < xml.size();) {
        if (xml[at] != '<') {
            size_t next = xml.find('<', at);
            if (next == std::string::npos) next = xml.size();
            // Text goes to the innermost open element. Pieces on either side of a child are
            // joined; text outside the root is dropped.
            if (!stack.empty()) (*elements)[stack.back().index].text += xml.substr(at, next - at);
            at = next;
            continue;
        }
        // Comments are tested before other declarations, which also start with <! but end at the
        // first >; a comment may contain that character.
        if (xml.compare(at, 4, "<!--") == 0) {
            size_t end = xml.find("-->", at);
            if (end == std::string::npos) return false;
            at = end + 3;
            continue;
        }
        if (xml.compare(at, 2, "<?") == 0 || xml.compare(at, 2, "<!") == 0) {
            size_t end = xml.find('>', at);
            if (end == std::string::npos) return false;
            at = end + 1;
            continue;
        }
        size_t end = at + 1;
        char quote = 0;
        // Looks for the > that ends the tag, passing over any inside a quoted value. Only the kind
        // of quote that opened a value closes it, so "it's" stays one value.
        for (; end < xml.size() && (quote != 0 || xml[end] != '>'); end++) {
            if (quote == 0 && (xml[end] == '"' || xml[end] == '\'')) quote = xml[end];
            else if (quote != 0 && xml[end] == quote) quote = 0;
        }
        if (end >= xml.size()) return false;
        std::string tag = xml.substr(at + 1, end - at - 1);
        at = end + 1;
        if (!tag.empty() && tag[0] == '/') {
            // End tags are matched by qualified name, prefix included, against the innermost open
            // element; this is what catches wrong nesting.
            if (stack.empty() || trimmed(tag.substr(1)) != stack.back().qualifiedName) return false;
            stack.pop_back();
            continue;
        }
        // The slash is removed before the attributes are read, or in <a/> it would become part of
        // the name.
        bool selfClosing = !tag.empty() && tag.back() == '/';
        if (selfClosing) tag.pop_back();

        XmlElement element;
        size_t nameEnd = tag.find_first_of(" \t\r\n");
        std::string qualifiedName = tag.substr(0, nameEnd);
        // A tag without attributes has no white space, so nameEnd is npos: substr above took the
        // whole tag and this loop does not run.
        for (size_t pos = nameEnd; pos != std::string::npos && pos < tag.size();) {
            pos = tag.find_first_not_of(" \t\r\n", pos);
            if (pos == std::string::npos) break;
            size_t equals = tag.find('=', pos);
            if (equals == std::string::npos) return false;
            // Trimming allows white space before the equals sign; the search for the quote allows
            // it after.
            std::string name = trimmed(tag.substr(pos, equals - pos));
            size_t open = tag.find_first_of("\"'", equals);
            if (open == std::string::npos) return false;
            size_t close = tag.find(tag[open], open + 1);
            if (close == std::string::npos) return false;
            element.attributes[name] = decodeEntities(tag.substr(open + 1, close - open - 1));
            pos = close + 1;
        }

        Open opened;
        opened.qualifiedName = qualifiedName;
        // Each element starts with a copy of its parent's namespaces, so popping the stack also
        // ends the scope of its own declarations.
        if (!stack.empty()) opened.prefixes = stack.back().prefixes;
        // An element's own xmlns attributes apply to its own name too, so they are entered before
        // its prefix is looked up.
        for (const auto& attribute : element.attributes) {
            if (attribute.first == "xmlns") opened.prefixes[""] = attribute.second;
            if (attribute.first.compare(0, 6, "xmlns:") == 0) opened.prefixes[attribute.first.substr(6)] = attribute.second;
        }
        size_t colon = qualifiedName.find(':');
        std::string prefix = colon == std::string::npos ? std::string() : qualifiedName.substr(0, colon);
        element.localName = colon == std::string::npos ? qualifiedName : qualifiedName.substr(colon + 1);
        // An undeclared prefix is not an error here; the element just gets an empty namespace.
        element.space = opened.prefixes.count(prefix) != 0 ? opened.prefixes[prefix] : std::string();
        element.path = (stack.empty() ? std::string() : (*elements)[stack.back().index].path + "/") + element.localName;
        opened.index = elements->size();
        elements->push_back(element);
        // A self-closing element has no end tag to pop it, so it never goes on the stack.
        if (!selfClosing) stack.push_back(opened);
    }
    // Text is decoded only at the end, once its pieces have been joined.
    for (XmlElement& element : *elements) element.text = trimmed(decodeEntities(element.text));
    return stack.empty();
}

// The pointers refer into the given vector and hold only while it is unchanged. Paths have no
// namespaces in them, so tests that care check space as well.
std::vector<const XmlElement*> elementsAt(const std::vector<XmlElement>& elements, const std::string& path) {
    std::vector<const XmlElement*> found;
    for (const XmlElement& element : elements) {
        if (element.path == path) found.push_back(&element);
    }
    return found;
}

// The marker makes a missing attribute fail a comparison with a readable message, and lets a test
// tell it from an empty one.
std::string attributeOf(const XmlElement& element, const std::string& name) {
    auto found = element.attributes.find(name);
    return found != element.attributes.end() ? found->second : "(missing)";
}

// tolower is undefined for negative values other than EOF, hence the cast for bytes from 0x80 up.
std::string lowerAscii(std::string text) {
    for (char& c : text) c = (char)tolower((unsigned char)c);
    return text;
}

class Manifest : public BuildResources {
protected:
    void SetUp() override {
        BuildResources::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        std::string bytes;
        ASSERT_TRUE(resourceBytes(RT_MANIFEST, 1, &bytes));
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes = bytes.substr(3);
        ASSERT_TRUE(parseXml(bytes, &elements_)) << "the manifest is not well-formed XML";
        ASSERT_FALSE(elements_.empty());
    }

    // The one element at `path`.
    const XmlElement* single(const std::string& path) {
        // None or several matches record a failure that does not end the test, and return null;
        // callers must therefore check the pointer before using it.
        std::vector<const XmlElement*> found = elementsAt(elements_, path);
        EXPECT_EQ(found.size(), 1u) << path;
        return found.size() == 1 ? found[0] : nullptr;
    }

    std::vector<XmlElement> elements_;
};

TEST_F(Manifest, NamesTheApplicationAssembly) {
    EXPECT_EQ(elements_[0].path, "assembly");
    EXPECT_EQ(elements_[0].space, "urn:schemas-microsoft-com:asm.v1");
    EXPECT_EQ(attributeOf(elements_[0], "manifestVersion"), "1.0");
    const XmlElement* identity = single("assembly/assemblyIdentity");
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(attributeOf(*identity, "type"), "win32");
    EXPECT_EQ(attributeOf(*identity, "name"), "Quirvano.Schemora");
    EXPECT_EQ(attributeOf(*identity, "version"), "1.3.3.0");
    EXPECT_EQ(attributeOf(*identity, "processorArchitecture"), "amd64");
    const XmlElement* description = single("assembly/description");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text, "Schemora, l'editor degli schemi E-R");
}

TEST_F(Manifest, AsksForTheInvokersRightsWithoutUiAccess) {
    const XmlElement* level = single("assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(attributeOf(*level, "level"), "asInvoker");
    std::string uiAccess = attributeOf(*level, "uiAccess");
    // Leaving uiAccess out is accepted, since false is its default.
    EXPECT_TRUE(uiAccess == "false" || uiAccess == "(missing)") << uiAccess;
}

TEST_F(Manifest, SupportsWindows7To10) {
    // Comparing sets ignores the order and repetition of the ids, and lowering them ignores letter
    // case, but a missing or additional id fails.
    std::set<std::string> ids;
    for (const XmlElement* os : elementsAt(elements_, "assembly/compatibility/application/supportedOS")) {
        EXPECT_EQ(os->space, "urn:schemas-microsoft-com:compatibility.v1");
        ids.insert(lowerAscii(attributeOf(*os, "Id")));
    }
    std::set<std::string> expected = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                                      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
    EXPECT_TRUE(ids == expected) << ids.size() << " supportedOS ids";
}

TEST_F(Manifest, IsPerMonitorDpiAware) {
    const XmlElement* dpiAware = single("assembly/application/windowsSettings/dpiAware");
    ASSERT_NE(dpiAware, nullptr);
    // Both settings have the same path down to windowsSettings but belong to different namespaces,
    // and Windows recognises each only in its own.
    EXPECT_EQ(dpiAware->space, "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
    EXPECT_EQ(dpiAware->text, "true/pm");
    const XmlElement* dpiAwareness = single("assembly/application/windowsSettings/dpiAwareness");
    ASSERT_NE(dpiAwareness, nullptr);
    EXPECT_EQ(dpiAwareness->space, "http://schemas.microsoft.com/SMI/2016/WindowsSettings");
    EXPECT_EQ(dpiAwareness->text, "PerMonitorV2");
}

TEST_F(Manifest, DependsOnCommonControls6) {
    const XmlElement* identity = single("assembly/dependency/dependentAssembly/assemblyIdentity");
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(attributeOf(*identity, "type"), "win32");
    EXPECT_EQ(attributeOf(*identity, "name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(attributeOf(*identity, "version"), "6.0.0.0");
    // The asterisk is the literal value the manifest must contain, not a pattern.
    EXPECT_EQ(attributeOf(*identity, "processorArchitecture"), "*");
    EXPECT_EQ(lowerAscii(attributeOf(*identity, "publicKeyToken")), "6595b64144ccf1df");
    EXPECT_EQ(attributeOf(*identity, "language"), "*");
}

//--- version block

class VersionBlock : public BuildResources {
protected:
    void SetUp() override {
        BuildResources::SetUp();
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(programPath().c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version block";
        // The size was checked first because &block_[0] needs a buffer with something in it.
        block_.assign(size, '\0');
        ASSERT_TRUE(GetFileVersionInfoW(programPath().c_str(), 0, size, &block_[0]));
    }

    // The value returned is a pointer into block_: it must not be freed and lasts as long as the
    // fixture.
    bool query(const std::wstring& path, void** value, UINT* length) {
        return VerQueryValueW(&block_[0], path.c_str(), value, length) != 0;
    }

    std::string block_;
};

TEST_F(VersionBlock, FixedPartNamesVersion1330OfAnApplication) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(query(L"\\", (void**)&fixed, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each half packs two numbers of 16 bits: 0x00010003 is 1 and 3, 0x00030000 is 3 and 0,
    // together 1.3.3.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010003u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010003u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00030000u);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, 0x00040004u);  // VOS_NT_WINDOWS32
    EXPECT_EQ(fixed->dwFileType, (DWORD)VFT_APP);
}

TEST_F(VersionBlock, HasOneItalianUnicodeTranslation) {
    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(query(L"\\VarFileInfo\\Translation", (void**)&translation, &length));
    // One translation is a pair of 16-bit numbers, language and code page; a second pair would
    // make the length 8.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0410);
    // 1200 is 0x04B0, so this pair matches the key 041004b0 of the string table used below.
    EXPECT_EQ(translation[1], 1200);
}

// The version block's own layout: each node holds its length, its value's length, its type (1 for
// text, whose value length counts characters), its key, then (32-bit aligned) its value and its
// children (each 32-bit aligned).
struct VersionNode {
    std::wstring key;
    // Counted from the start of the block and not from the parent, so it can be passed straight to
    // childrenOf.
    size_t offset;
};

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t aligned(size_t at) {
    return (at + 3) & ~(size_t)3;
}

// Lists a node's direct children only; call it again with a child's offset to go deeper. Offset 0
// is the root.
std::vector<VersionNode> childrenOf(const std::string& block, size_t node) {
    // The three 16-bit fields take 6 bytes and the key follows, so the scan starts there and stops
    // on the key's terminating zero.
    size_t at = node + 6;
    while (at + 1 < block.size() && u16(block, at) != 0) at += 2;
    size_t valueBytes = u16(block, node + 4) == 1 ? 2 * (size_t)u16(block, node + 2) : u16(block, node + 2);
    // For the root, the 15 characters of VS_VERSION_INFO put the terminator at 36. The value then
    // starts at aligned(38) = 40, and its 52 bytes of fixed information put the first child at 92.
    size_t child = aligned(aligned(at + 2) + valueBytes);
    // The node's own length keeps the walk from running into its siblings, and the block's size
    // guards against a length that is too large.
    size_t end = std::min(block.size(), node + u16(block, node));
    std::vector<VersionNode> children;
    // A length of zero is taken as padding and ends the list. Stopping there also ensures that
    // every round moves forward.
    while (child + 6 <= end && u16(block, child) != 0) {
        VersionNode found = {std::wstring(), child};
        for (size_t key = child + 6; key + 1 < end && u16(block, key) != 0; key += 2) found.key += (wchar_t)u16(block, key);
        children.push_back(found);
        // A node's length leaves out the padding after it: a child at 92 with length 70 ends at
        // 162, and the next starts at 164.
        child = aligned(child + u16(block, child));
    }
    return children;
}

TEST_F(VersionBlock, HoldsOneStringTableInItalian) {
    std::vector<std::wstring> tables;
    // String tables are the children of StringFileInfo, two levels below the root; the other
    // branch, VarFileInfo, is passed over.
    for (const VersionNode& top : childrenOf(block_, 0)) {
        if (top.key != L"StringFileInfo") continue;
        for (const VersionNode& table : childrenOf(block_, top.offset)) tables.push_back(table.key);
    }
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(lowerAscii(utf8(tables[0])), "041004b0");
}

struct VersionString {
    const char* name;
    const char* value;
    bool exact;  // otherwise the value must contain the text
};

TEST_F(VersionBlock, StringsDescribeSchemora) {
    // The literal is split after \x99 because a hexadecimal escape takes in every hex digit that
    // follows, and the e and d of "editor" are such digits.
    const VersionString STRINGS[] = {
        {"FileDescription", "Schemora \xC2\xB7 l\xE2\x80\x99" "editor degli schemi E-R", true},
        {"FileVersion", "1.3.3.0", true},
        {"InternalName", "Schemora", true},
        {"OriginalFilename", "Schemora.exe", true},
        {"ProductName", "Schemora", true},
        {"ProductVersion", "1.3.3 \xC2\xB7 8 dicembre 2026", true},
        {"CompanyName", "Quirvano", true},
        {"LegalCopyright", "Quirvano", false},
    };
    for (const VersionString& expected : STRINGS) {
        wchar_t* value = nullptr;
        UINT length = 0;
        std::wstring path = L"\\StringFileInfo\\041004b0\\" + wide(expected.name);
        // A missing string is recorded and the loop goes on, so one run reports all that are
        // absent.
        if (!query(path, (void**)&value, &length) || value == nullptr) {
            ADD_FAILURE() << "no " << expected.name;
            continue;
        }
        std::string text = utf8(value);
        if (expected.exact) {
            EXPECT_EQ(text, expected.value) << expected.name;
        } else {
            EXPECT_NE(text.find(expected.value), std::string::npos) << expected.name << ": " << text;
        }
    }
}

//--- RCDATA

TEST_F(BuildResources, PageContainerStartsWithItsHeader) {
    std::string container;
    ASSERT_TRUE(resourceBytes(RT_RCDATA, 101, &container));
    ASSERT_GT(container.size(), 12u);
    EXPECT_EQ(container.substr(0, 4), "ERX1");
    // The header is 12 bytes, and its number at offset 4 counts what follows it: a container of
    // 1012 bytes must say 1000.
    EXPECT_EQ(u32(container, 4), container.size() - 12);
}

// RCDATA 102 is the loader library that the build embedded: its own, or the one a build names.
TEST_F(BuildResources, LoaderIsTheBuildsLoaderLibrary) {
    std::string loader;
    ASSERT_TRUE(resourceBytes(RT_RCDATA, 102, &loader));
    std::string embedded;
    const std::wstring embeddedPath = wide(SCHEMORA_EMBEDDED_LOADER_FILE);
    ASSERT_TRUE(readFile(embeddedPath, &embedded)) << "cannot read " << utf8(embeddedPath);
    // Sizes are compared first for a readable failure, and the contents as a plain truth value so
    // that binary data is not printed.
    ASSERT_EQ(loader.size(), embedded.size());
    EXPECT_TRUE(loader == embedded);
    // An x64 DLL.
    size_t header = u32(loader, 0x3C);
    EXPECT_EQ(loader.substr(0, 2), "MZ");
    // The length is given because the signature contains zero bytes, at which a plain literal
    // would be cut to "PE".
    EXPECT_EQ(loader.substr(header, 4), std::string("PE\0\0", 4));
    // The machine type comes right after the 4-byte signature; the characteristics, 18 bytes into
    // the file header, are at 4 + 18 = 22.
    EXPECT_EQ(u16(loader, header + 4), 0x8664);
    EXPECT_NE(u16(loader, header + 22) & 0x2000, 0);  // IMAGE_FILE_DLL
}

}  // namespace
