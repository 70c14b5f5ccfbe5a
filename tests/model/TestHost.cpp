/*
 * Gives the model tests a host backed by two throwaway SQLite files and collects the errors
 * reported while it lives. InstallHostWithDatabase creates the files and registers the host,
 * AddImage fills their tables, and CairoSvg draws documents to store there. The caller must keep
 * the returned pointer, since registration gets only a raw one and the destructor undoes the
 * setup.
 */
#include "TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <unistd.h>

#include "platform/gfx/CairoEngine.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingContext.h"

namespace pv::testing {

TestHost::TestHost() {
    previousReport_ = SetErrorReport([this](std::string_view source, int32_t number, std::string_view description) {
        errors.push_back(std::string(source) + " " + std::to_string(number) + " " + std::string(description));
    });
}

void TestHost::FillOverlays(KeyedCollection& target, const std::string& style) {
    overlayQueries.push_back(style);
    target.RemoveAll();
    // A style without images leaves the target empty, and the lookup adds an empty entry for it to
    // the map.
    for (auto& icon : overlaysByStyle[style]) target.Add(Variant(icon->Clone()), icon->ID().ToString());
}

TestHost::~TestHost() {
    // The handler set by the constructor captures this, so it must be replaced before the members
    // go.
    SetErrorReport(std::move(previousReport_));
    // A host installed later stays registered when an older one is destroyed.
    if (HasModelHost() && &Host() == this) SetModelHost(nullptr);
    if (cnn) cnn->CloseDB();
    if (resources) resources->CloseDB();
    std::error_code ec;
    if (!dbPath.empty()) std::filesystem::remove(dbPath, ec);
    if (!resourcesPath.empty()) std::filesystem::remove(resourcesPath, ec);
}

std::shared_ptr<TestHost> InstallHostWithDatabase() {
    static std::atomic<int> n{0};
    auto host = std::make_shared<TestHost>();
    auto open = [](const std::string& path, const char* table) {
        std::filesystem::remove(path);
        auto c = SqliteConnection::Create();
        if (!c->CreateNewDB(path)) throw std::runtime_error(c->LastError());
        c->ExecuteSql(std::string("Create Table ") + table + " (ID Integer Primary Key, Name Text, SVG Blob)");
        return c;
    };
    // Process ID and counter keep the names apart between parallel test processes and between
    // hosts of one process.
    std::string stem = ::testing::TempDir() + "model_" + std::to_string(getpid()) + "_" + std::to_string(n++);
    host->dbPath = stem + ".db";
    host->resourcesPath = stem + "_res.db";
    host->cnn = open(host->dbPath, "Images");
    host->resources = open(host->resourcesPath, "Resources");
    SetModelHost(host.get());
    return host;
}

void AddImage(TestHost& host, int id, const std::string& svg, bool resource) {
    std::string sql = std::string("Insert Into ") + (resource ? "Resources" : "Images") + " (ID, SVG) Values (?, ?)";
    (resource ? host.resources : host.cnn)->ExecuteSql(sql, {Variant(id), Variant(ToBytes(svg))});
}

std::string CairoSvg(std::initializer_list<int32_t> colours) {
    auto surface = CairoEngine::Instance().NewSurface(256, 256, 1);
    {
        // The inner block ends the context before the surface's bytes are read.
        auto cc = surface->NewContext();
        // Three colours give slots 85.33 wide and bars 69.33 wide, starting at 8, 93.33 and
        // 178.67; sixteen would leave no width.
        double x = 0, w = 256.0 / colours.size();
        for (int32_t c : colours) {
            cc->Rectangle(x + 8, 8, w - 16, 240); // a whole-surface fill would be written as a rect
            cc->SetSourceColour(c);
            cc->Fill();
            x += w;
        }
    }
    return ToText(surface->ContentBytes());
}

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string ToText(const Bytes& b) { return std::string(b.begin(), b.end()); }

} // namespace pv::testing
