#pragma once
// The model of the design-element tree: a tree data source over the library's styles and themes. The
// top level holds "Styles & Themes" (one node per style, each with a leaf per theme) and, when the
// library has design elements, "Design Elements" (a leaf per theme of that style). A leaf's value is
// the style ID and the theme ID joined by "|"; every level is in ascending order of its keys.
#include <memory>

#include "platform/core/Event.h"

namespace pv {

class DataSource;
class KeyedCollection;
struct DataContext;

class cModel {
  public:
    static constexpr const char* StylesAndThemes = "Styles & Themes";
    static constexpr const char* DesignElements = "Design Elements";

    // The pairs of style and theme come from the context's rsStylesThemes (opened on first use).
    explicit cModel(DataContext& data);
    ~cModel();
    cModel(const cModel&) = delete;
    cModel& operator=(const cModel&) = delete;

    // The data source the tree shows; replaced by every InitDataSources.
    std::shared_ptr<pv::DataSource> DS;

    // A new data source in DS, filled from the library.
    void InitDataSources();
    // Adds the styles and themes under the root collection.
    void NormalTreeAddChildren(const std::shared_ptr<KeyedCollection>& ParentNode);
    void DS_TreeStateChanged(const std::shared_ptr<KeyedCollection>& Node, int Reason);

  private:
    DataContext& data_;
    ScopedConnection stateConn_;
};

} // namespace pv
