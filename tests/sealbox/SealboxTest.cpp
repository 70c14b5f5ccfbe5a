/*
 * Checks sealed values and the cSealbox object, both linked in and loaded from the built
 * Sealbox.so. Encr and Decr go through dispatch by member name, as an outside caller would, while
 * sealbox::EncryptValue and DecryptValue are called directly where only length and content matter.
 * Tests that need files work in a TempDir, which is deleted when it goes out of scope. The last
 * test is built only with PV_ENCRYPT_TOOL; it runs the command-line tool and opens its output with
 * the same object.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "components/sealbox/SealValues.h"
#include "components/sealbox/cSealbox.h"
#include "platform/com/RegFreeLoader.h"
#include "platform/com/cConstructor.h"
#include "platform/core/VbError.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

const std::string kBin = std::string(PV_APP_DIR) + "/Bin/";

struct TempDir {
    fs::path path;
    // The process id keeps test processes that run at the same time apart; within one process each
    // test passes its own tag.
    explicit TempDir(const char* tag) : path(fs::temp_directory_path() / (std::string(tag) + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    // Ends in a slash because callers append file names directly and cSealbox is given its folder
    // in this form.
    std::string Folder() const { return path.string() + "/"; }
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Catches VbError alone; another exception reaches gtest as a failure. If nothing is raised, the
// failure is recorded here and an error numbered 0 is returned, so that the caller still has
// something to compare.
template <class F>
VbError ErrorOf(F&& fn) {
    try {
        fn();
    } catch (const VbError& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return VbError(0, "");
}

// The loader is a temporary that is gone when the statement ends, so the object returned must
// remain usable without it.
std::shared_ptr<DispatchObject> NewSealbox() { return RegFreeLoader().CreateFromDll(kBin + "Sealbox.so", "cSealbox", true); }

std::string Encr(DispatchObject& box, const std::string& value, const std::string& key) {
    Variant args[] = {Variant(value), Variant(key)};
    return box.Call("GetEncrValue", args).ToString();
}

std::string Decr(DispatchObject& box, const std::string& value, const std::string& key) {
    Variant args[] = {Variant(value), Variant(key)};
    return box.Call("GetDecryptValue", args).ToString();
}

} // namespace

TEST(Sealbox, ValuesSurviveTheRoundTrip) {
    auto box = NewSealbox();
    EXPECT_EQ(box->TypeName(), "cSealbox");
    EXPECT_EQ(box->Get("Crypt").TypeName(), "CryptService");
    const std::string key = "Schlüssel-Ключ";
    // Includes characters that take two UTF-16 units, the empty text and one far longer than a
    // cipher block.
    for (const std::string& text : std::vector<std::string>{"plain ASCII", "Grüße aus Köln: äöüß ÄÖÜ", "漢字とかな、한국어", "emoji 😀 and 𝄞", "",
                             std::string(5000, 'x')}) {
        std::string sealed = Encr(*box, text, key);
        EXPECT_NE(sealed, text);
        // Nothing outside the Base64 alphabet may appear, so even the value of 5000 characters is
        // sealed without line breaks.
        EXPECT_EQ(sealed.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(Decr(*box, sealed, key), text);
    }
    // A fresh IV every time: the same value seals differently.
    EXPECT_NE(Encr(*box, "same", key), Encr(*box, "same", key));
}

TEST(Sealbox, SealedValueSurvivesAUtf8TextFile) {
    auto box = NewSealbox();
    TempDir dir("pv_sealbox_file");
    const std::string value = "Init: Datenbank öffnen, 数据库";
    fs::path file = dir.path / "Value.dat";
    // The stream is a temporary, so the file is closed and complete before it is read back. The
    // added line end must not disturb decryption.
    std::ofstream(file, std::ios::binary) << Encr(*box, value, "k3y") << "\r\n";
    EXPECT_EQ(Decr(*box, ReadAll(file), "k3y"), value);
}

TEST(Sealbox, KeyValueOfFortyCharactersHoldsSevenCharacters) {
    // IV (16 bytes) + 2 bytes per UTF-16 code unit, as Base64 with padding.
    for (size_t units = 0; units <= 9; ++units) {
        std::string text(units, 'k');
        // Adding 2 before dividing rounds up to whole groups of three bytes. Seven units make 30
        // bytes, ten groups and 40 characters; eight make 32 bytes, eleven groups and 44.
        size_t expected = 4 * ((16 + 2 * units + 2) / 3);
        EXPECT_EQ(sealbox::EncryptValue(text, "fifteen-chars!!").size(), expected) << units;
    }
    // Seven units although the text takes 12 bytes in UTF-8: the length depends on UTF-16 units,
    // not on the bytes passed in.
    EXPECT_EQ(sealbox::EncryptValue("Kö7漢字#a", "fifteen-chars!!").size(), 40u);
    EXPECT_GT(sealbox::EncryptValue("Kö7漢字#ab", "fifteen-chars!!").size(), 40u);
    EXPECT_EQ(sealbox::EncryptValue("Kö7漢字😀", "fifteen-chars!!").size(), 40u); // a surrogate pair is two units
    EXPECT_GT(sealbox::EncryptValue("Kö7漢字#😀", "fifteen-chars!!").size(), 40u);
    std::string keyValue = sealbox::EncryptValue("Kö7漢字#a", "fifteen-chars!!");
    EXPECT_EQ(sealbox::DecryptValue(keyValue, "fifteen-chars!!"), "Kö7漢字#a");
}

TEST(Sealbox, BadInputGivesGarbageOrAnError) {
    auto box = NewSealbox();
    std::string sealed = Encr(*box, "the start-up script", "right");
    std::string garbage;
    // A wrong key is not detected: decryption returns other text and raises nothing, so a caller
    // cannot take the absence of an error as proof of the key.
    EXPECT_NO_THROW(garbage = Decr(*box, sealed, "wrong"));
    EXPECT_NE(garbage, "the start-up script");
    // The last one starts with a valid group, so a stray character after good data must be refused
    // too.
    for (const char* bad : {"not base64 at all!", "%%%%", "QUJD*"}) {
        EXPECT_EQ(ErrorOf([&] { Decr(*box, bad, "right"); }).Number(), vberr::InvalidCall) << bad;
    }
    // Decodable, but shorter than the IV.
    EXPECT_EQ(ErrorOf([&] { Decr(*box, "QUJD", "right"); }).Number(), vberr::InvalidCall);
    // An empty key is refused when sealing, so no value can be stored under one.
    EXPECT_EQ(ErrorOf([&] { Encr(*box, "value", ""); }).Number(), vberr::InvalidCall);
    // The members of the contract, as callers bind to them by name.
    for (const char* member : {"GetEncrValue", "GetDecryptValue", "CreatePellavineOnDB", "PellavineGetRs",
                               "PellavineUpdateBatchRs", "PellavineExecute"})
        EXPECT_EQ(box->MemberKinds(member), int(CallKind::Method)) << member;
    // Kinds combine as bits. The comparison is exact, so a missing kind fails and so does an extra
    // one.
    for (const char* member : {"New_c", "Crypt"})
        EXPECT_EQ(box->MemberKinds(member), int(CallKind::PropertyGet) | int(CallKind::PropertySet)) << member;
}

TEST(Sealbox, CreationFailsWithoutWirecallBesideIt) {
    TempDir dir("pv_sealbox_alone");
    fs::copy_file(kBin + "Sealbox.so", dir.path / "Sealbox.so");
    // The platform library is copied along, so that Wirecall.so is the one the error has to name.
    fs::copy_file(kBin + "libPellavinePlatform.so", dir.path / "libPellavinePlatform.so");
    VbError e = ErrorOf([&] { RegFreeLoader().CreateFromDll(dir.Folder() + "Sealbox.so", "cSealbox"); });
    EXPECT_EQ(e.Number(), vberr::FileNotFound);
    EXPECT_NE(e.Description().find("Wirecall.so"), std::string::npos) << e.Description();
}

TEST(Sealbox, ServerBaseAddressComesFromTheSettingsFile) {
    TempDir dir("pv_sealbox_settings");
    // Creation needs this library in the folder, even for an object built directly as here.
    fs::copy_file(kBin + "Wirecall.so", dir.path / "Wirecall.so");
    EXPECT_EQ(sealbox::cSealbox(dir.Folder()).ServerBaseAddress(), "");
    auto write = [&](const char* useHttp) {
        // The byte order mark, the comment, the same key in another section and the spaces around
        // key and value must not mislead the reader. Each call rewrites the whole file.
        std::ofstream(dir.path / "Sealbox.ini") << "\xEF\xBB\xBF; server\n[Other]\nHttps=https://wrong/\n"
                                                << "[ServerBaseAddress]\n Https = https://db.example.test/Pellavine/\n"
                                                << "Http=http://127.0.0.1:8080/Pellavine/\n"
                                                << useHttp;
    };
    write("");
    EXPECT_EQ(sealbox::cSealbox(dir.Folder()).ServerBaseAddress(), "https://db.example.test/Pellavine/");
    write("UseHttp=1\n");
    // A new object is built after each write. UseHttp=1 turns the choice to the Http entry
    // although Https is still present.
    sealbox::cSealbox local(dir.Folder());
    EXPECT_EQ(local.ServerBaseAddress(), "http://127.0.0.1:8080/Pellavine/");
    EXPECT_FALSE(local.New_c()->PrefersHttps());
}

#ifdef PV_ENCRYPT_TOOL
TEST(EncryptTool, SealsLikeGetEncrValue) {
    TempDir dir("pv_encrypt_tool");
    std::ofstream(dir.path / "key.txt") << "fifteen-chars!!\n";
    // --in-line must drop this line end: with it the text would be nine units and 48 characters
    // long, over the maximum of 40.
    std::ofstream(dir.path / "scriptkey.txt") << "Kö7漢字#a\r\n";
    std::ofstream(dir.path / "script.lua") << "function Init() return 'Grüße' end\n";
    std::string tool = PV_ENCRYPT_TOOL;
    auto run = [&](const std::string& args) {
        std::string cmd = tool + " --key-file " + (dir.path / "key.txt").string() + " " + args + " 2>/dev/null";
        int rc = std::system(cmd.c_str());
        // -1 marks a tool that did not exit normally, so a crash cannot pass for the expected exit
        // code 1.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    auto box = NewSealbox();
    ASSERT_EQ(run("--in-line " + (dir.path / "scriptkey.txt").string() + " --max-length 40 --out " +
                  (dir.path / "keyvalue.txt").string()), 0);
    std::string keyValue = ReadAll(dir.path / "keyvalue.txt");
    EXPECT_EQ(keyValue.size(), 40u);
    EXPECT_EQ(Decr(*box, keyValue, "fifteen-chars!!"), "Kö7漢字#a");

    ASSERT_EQ(run("--in " + (dir.path / "script.lua").string() + " --out " + (dir.path / "script.dat").string()), 0);
    // --in seals the file as it stands, so the final newline comes back, unlike with --in-line.
    EXPECT_EQ(Decr(*box, ReadAll(dir.path / "script.dat"), "fifteen-chars!!"), "function Init() return 'Grüße' end\n");

    // Eight units would seal to 44 characters. The tool must report failure and leave no output
    // file behind.
    std::ofstream(dir.path / "long.txt") << "eight ch";
    EXPECT_EQ(run("--in-line " + (dir.path / "long.txt").string() + " --max-length 40 --out " +
                  (dir.path / "no.txt").string()), 1);
    EXPECT_FALSE(fs::exists(dir.path / "no.txt"));
    EXPECT_EQ(run("--in-line " + (dir.path / "missing.txt").string()), 1);
}
#endif
