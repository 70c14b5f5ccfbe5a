/*
 * Tests creating component objects straight from a library file and calling that library's own
 * exported functions. The cases run against the real Wirecall.so in the Bin folder below
 * PV_APP_DIR, so it must be there before the tests start. Failures are caught as VbError values,
 * so number and text can be checked apart. The last two tests rely on the library's live object
 * count and on the class registry, so they release or unregister what they made.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/com/ComponentAbi.h"
#include "platform/com/RegFreeLoader.h"
#include "platform/core/VbError.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

const std::string kBin = std::string(PV_APP_DIR) + "/Bin/";

// Runs fn and returns the VbError it raised.
template <class F>
VbError ErrorOf(F&& fn) {
    try {
        fn();
    } catch (const VbError& e) {
        return e;
    }
    // Records a failure without stopping the test; the caller then gets error number 0, so its own
    // comparison fails too.
    ADD_FAILURE() << "no error raised";
    return VbError(0, "");
}

struct TempDir {
    // The process id keeps test programs running at the same time apart, which matters because the
    // destructor deletes the whole folder.
    fs::path path = fs::temp_directory_path() / ("pv_com_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

} // namespace

TEST(RegFreeLoader, CreatesEveryWirecallClass) {
    RegFreeLoader loader;
    for (const char* cls : {"cClient", "cRPC", "cServer", "cAspRequest", "cAspResponse"}) {
        auto obj = loader.CreateFromDll(kBin + "Wirecall.so", cls, true);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->TypeName(), cls);
    }
    // Late binding by member name through the dispatch object, also from the loader itself.
    Variant args[] = {Variant(kBin + "Wirecall.so"), Variant("cClient"), Variant(true)};
    auto client = loader.Call("CreateFromDll", args).ToObject();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->TypeName(), "cClient");
    EXPECT_EQ(ErrorOf([&] { client->Call("NoSuchMember", {}); }).Number(), vberr::NotSupported);
}

TEST(RegFreeLoader, BadFilesAndClassesNameTheCulprit) {
    TempDir dir;
    std::string text = (dir.path / "Text.so").string();
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // loader opens the file.
    std::ofstream(text) << "not a library";
    std::string platform = kBin + "libPellavinePlatform.so";
    struct Case {
        std::string path, cls;
        int32_t number;
        std::string mentions;
    } cases[] = {
        {(dir.path / "Missing.so").string(), "cClient", vberr::FileNotFound, "Missing.so"},
        {text, "cClient", 48, "Text.so"},
        {platform, "cClient", 453, "libPellavinePlatform.so"},
        {kBin + "Wirecall.so", "cNoSuchClass", 429, "cNoSuchClass"},
        {kBin + "Wirecall.so", "cclient", 429, "cclient"},
    };
    RegFreeLoader loader;
    // The last row differs from a real class only in case and still gives 429: creation from a
    // file matches class names exactly.
    for (auto& c : cases) {
        VbError e = ErrorOf([&] { loader.CreateFromDll(c.path, c.cls); });
        EXPECT_EQ(e.Number(), c.number) << c.path << " " << c.cls;
        EXPECT_NE(e.Description().find(c.mentions), std::string::npos) << e.Description();
    }
}

TEST(ComponentAbi, CanUnloadNowFollowsLiveObjects) {
    RegFreeLoader::Load(kBin + "Wirecall.so");
    // RTLD_NOLOAD gives a handle only when the library is already in memory, so the Load call must
    // come first. The handle counts as one more reference, which dlclose gives back at the end.
    void* handle = dlopen((kBin + "Wirecall.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), ComResult::Ok);
    {
        auto obj = RegFreeLoader().CreateFromDll(kBin + "Wirecall.so", "cRPC");
        auto copy = obj;
        EXPECT_EQ(canUnload(), ComResult::False);
        obj.reset();
        // The copy still holds the object, so one released pointer is not enough; the count drops
        // when the block ends.
        EXPECT_EQ(canUnload(), ComResult::False);
    }
    EXPECT_EQ(canUnload(), ComResult::Ok);
    dlclose(handle);
}

TEST(ComponentAbi, RegisterServerFillsTheClassRegistry) {
    const ComponentLibrary& lib = RegFreeLoader::Load(kBin + "Wirecall.so");
    // Loading the library alone registers nothing, so creation by registered name must still fail
    // here.
    EXPECT_EQ(ErrorOf([] { CreateRegisteredObject("Wirecall.cRPC"); }).Number(), 429);
    ASSERT_EQ(lib.registerServer(), ComResult::Ok);
    // Unlike creation from a file, the registry lookup ignores case.
    auto rpc = CreateRegisteredObject("wirecall.crpc");
    ASSERT_NE(rpc, nullptr);
    EXPECT_EQ(rpc->TypeName(), "cRPC");
    ASSERT_EQ(lib.unregisterServer(), ComResult::Ok);
    EXPECT_FALSE(IsRegisteredClass("Wirecall.cRPC"));
}
