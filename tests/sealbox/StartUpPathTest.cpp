// The program's start-up path across the deliverables: the sealed script and its key value are
// opened through cSealbox and the script runs with the program's objects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "components/sealbox/SealValues.h"
#include "platform/com/RegFreeLoader.h"
#include "platform/com/cConstructor.h"
#include "platform/crypt/CryptService.h"
#include "platform/script/ScriptHost.h"
#ifdef PV_WITH_DB
#include "platform/db/SqliteConnection.h"
#endif

using namespace pv;
namespace fs = std::filesystem;

namespace {

const std::string kBin = std::string(PV_APP_DIR) + "/Bin/";

// The test for Cnn lets the same script run in builds without a database. EncryptBytes hands its
// changed argument back as a second result, which is why the first is dropped; Missing stands for
// an argument left out.
const char* kScript = R"(
-- Start-up script: opens the main database and seals a value through Web.
function Init()
    if Cnn ~= nil then
        assert(Cnn:OpenDB(AppPath .. "/Database/Main.db", ""), "OpenDB failed")
    end
    sealed = Web:GetEncrValue("Grüße", "k")
    local _, bytes = GCrypt:EncryptBytes(Bytes("abc"), "k", 128, Missing, true)
    sealedLength = #bytes
end

function Backup(stamp)
    lastStamp = stamp
end
)";

std::string DecryptByName(DispatchObject& box, const std::string& value, const std::string& key) {
    Variant args[] = {Variant(value), Variant(key)};
    return box.Call("GetDecryptValue", args).ToString();
}

} // namespace

TEST(StartUpPath, SealedScriptRunsWithTheProgramObjects) {
    // The space in the folder name travels through AppPath into the path that the script opens.
    fs::path app = fs::temp_directory_path() / ("pv startup " + std::to_string(::getpid()));
    fs::create_directories(app / "Dat");
    fs::create_directories(app / "Database");
    const std::string key15 = "LiteralApiece7!"; // the two key parts put together
    const std::string scriptKey = "sK#7äöü";

    // Build side, as the encryption tool does it.
    std::string keyValue = sealbox::EncryptValue(scriptKey, key15);
    // The script key has seven UTF-16 units, the most that fit: 16 + 14 bytes make 40 Base64
    // characters.
    ASSERT_EQ(keyValue.size(), 40u);
    // Two layers: the script is sealed under the script key, and that key is itself sealed under
    // key15.
    std::ofstream(app / "Dat" / "Pellavine.dat", std::ios::binary) << sealbox::EncryptValue(kScript, scriptKey);

    // Program side.
    cConstructor newC;
    auto gSealbox = newC.RegFreeLoader()->CreateFromDll(kBin + "Sealbox.so", "cSealbox", true);
    auto host = newC.NewScriptHost("VBScript", true, true);
    host->ExposeObject("GCrypt", newC.NewCrypt());
#ifdef PV_WITH_DB
    auto cnn = std::make_shared<SqliteConnection>();
    ASSERT_TRUE(cnn->CreateNewDB((app / "Database" / "Main.db").string()));
    // Closed again, so that the connection found open after Init can only have been opened by the
    // script.
    cnn->CloseDB();
    host->ExposeObject("Cnn", cnn);
#endif
    // A second instance, separate from gSealbox, which the script never gets to see.
    host->ExposeObject("Web", newC.RegFreeLoader()->CreateFromDll(kBin + "Sealbox.so", "cSealbox", true));

    std::ifstream in(app / "Dat" / "Pellavine.dat", std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    std::string fileText((std::istreambuf_iterator<char>(in)), {});
    // The inner call opens the script key, and the outer one uses it to open the script.
    std::string source = DecryptByName(*gSealbox, fileText, DecryptByName(*gSealbox, keyValue, key15));
    ASSERT_TRUE(host->LoadScriptText(source)) << host->LastErrorText();
    // May come after loading, because the script reads AppPath only inside Init.
    host->SetGlobal("AppPath", Variant(app.string()));
    ASSERT_TRUE(host->CallProcedure("Init")) << host->LastErrorText();
#ifdef PV_WITH_DB
    EXPECT_TRUE(cnn->IsOpen());
#endif
    EXPECT_EQ(sealbox::DecryptValue(host->GetGlobal("sealed").ToString(), "k"), "Grüße");
    // The encrypted bytes are the IV followed by as many bytes as the plain text has, here the
    // three of "abc".
    EXPECT_EQ(host->GetGlobal("sealedLength"), Variant(int(CryptService::IvSize) + 3));
    Variant stamp[] = {Variant("202612140835")};
    EXPECT_TRUE(host->CallProcedure("Backup", stamp));
    EXPECT_EQ(host->GetGlobal("lastStamp"), stamp[0]);

    // A wrong script key yields garbage, which the host reports as a script error.
    ScriptHost other("VBScript");
    // Uses a host of its own, so the failure cannot disturb the state checked above.
    EXPECT_FALSE(other.LoadScriptText(DecryptByName(*gSealbox, fileText, "wrong")));
    EXPECT_NE(other.LastErrorText(), "");
    fs::remove_all(app);
}
