/*
 * Turns the flat rows of styles and themes into a tree. InitDataSources makes a new tree source,
 * connects its event, puts it in DS and has NormalTreeAddChildren fill it in one pass over the
 * recordset. That pass starts a node when the style ID changes and adds a leaf for each row.
 */
#include "design/cModel.h"

#include <string>

#include "data/DataContext.h"
#include "data/modDB.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/db/cRecordset.h"

namespace pv {

namespace {
constexpr const char* SourceName = "TreeSrc";
}

cModel::cModel(DataContext& data) : data_(data) {}
cModel::~cModel() = default;

void cModel::InitDataSources() {
    auto source = DataSource::New();
    source->InitTree(SourceName);
    source->Sort("Asc");
    stateConn_ = source->TreeStateChanged.Connect(
        [this](std::shared_ptr<KeyedCollection> node, int reason) { DS_TreeStateChanged(node, reason); });
    // Set before filling, because NormalTreeAddChildren works on DS.
    DS = source;
    NormalTreeAddChildren(DS->TreeRoot());
}

void cModel::NormalTreeAddChildren(const std::shared_ptr<KeyedCollection>& ParentNode) {
    auto styles = DS->TreeAddNode(ParentNode, StylesAndThemes, true);
    // A recordset that is already there is reused as it stands.
    if (!data_.rsStylesThemes) modDB::SelectStylesAndThemes();
    cRecordset& rs = *data_.rsStylesThemes;
    if (rs.RecordCount() == 0) return;
    int32_t lastStyle = 0;
    std::shared_ptr<KeyedCollection> styleNode;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        const int32_t styleID = rs.Value("Styles_ID").ToInt();
        const int32_t themeID = rs.Value("Themes_ID").ToInt();
        // Rows of one style must be adjacent, or its node is added again; the null test gives a
        // first style with ID 0 its node.
        if (styleID != lastStyle || !styleNode) {
            const std::string name = rs.Value("Styles_Name").ToString();
            // The design elements have a top-level node of their own.
            styleNode = name == DesignElements ? DS->TreeAddNode(ParentNode, name, true)
                                               : DS->TreeAddNode(styles, name, false);
            lastStyle = styleID;
        }
        // Style 3 with theme 7 gives the value 3|7.
        DS->TreeAddLeaf(styleNode, rs.Value("Themes_Name").ToString(),
                        Variant(std::to_string(styleID) + "|" + std::to_string(themeID)));
    }
}

void cModel::DS_TreeStateChanged(const std::shared_ptr<KeyedCollection>&, int) {}

} // namespace pv
