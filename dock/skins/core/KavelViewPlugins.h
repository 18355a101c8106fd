#pragma once

#include "KavelViewData.h"

#include <QObject>
#include <QString>

class PluginClass;
class QWidget;

// The tab-view plug-ins of the application (".klview" bundles in the "Views" folder of its
// plug-ins), and what a tab shows when its view type names none of them.
namespace KavelViewPlugins {

// The folder the application's view plug-ins are in.
QString viewsFolder();
// The principal class of the installed plug-in whose name is the view type, when it adopts the
// view protocol; nullptr otherwise (the reason is logged).
// The type only selects among the bundles found in the folder: it never becomes a path.
const PluginClass* principalClassForType(const QString& viewType);

// A view that says which plug-in is missing.
QWidget* makePlaceholderView(const QString& viewType);

// The "controller" of a tab whose plug-in is missing: it keeps the tab's data so that the tab
// keeps its place among the window's tabs; it adopts no protocol.
class PlaceholderTab : public QObject
{
    Q_OBJECT
public:
    explicit PlaceholderTab(const KavelViewDataPtr& data) : m_data(data) {}
    KavelViewDataPtr getData() const { return m_data; }

private:
    KavelViewDataPtr m_data;
};

} // namespace KavelViewPlugins
