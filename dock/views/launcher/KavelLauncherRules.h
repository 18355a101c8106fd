#pragma once

#include "KavelItemData.h"

#include <QString>

// The launcher view's rules that need no widgets: its grid arithmetic, how a file becomes an
// item, and the labels of web links.
namespace KavelLauncherRules {

// How many buttons of extent `buttonExtent` (width or height), `tabSpacing` apart, fit an
// available length, when `fieldSpacing` more is free at the far edge. The pitch is the button
// plus the spacing, truncated; a remainder larger than the shortfall to one button more counts
// as that button. `adjustment` receives what the view's length should change by to fit the
// count exactly: the remainder (positive) or minus the shortfall. A pitch below one fits nothing.
int fittingCount(float available, float fieldSpacing, float buttonExtent, float tabSpacing, float* adjustment);

// The label of a web link from its display text: a leading "www." (any letter case) skipped and
// the extension of the last path component removed.
QString webLinkLabel(const QString& display);

// The path's last component without its extension ("Project 1.2" -> "Project 1").
QString labelForPath(const QString& path);
// "Unknown" when nothing exists there; "App" for a folder ending in ".app" and for a file the
// workspace counts as an application; "Folder" for a folder whose extension is empty or only
// digits and spaces; "File" for any other folder (a package) or file.
QString linkTypeForPath(const QString& path);
// Fills the item from a path: label, raw link and link type. The launch link is left alone.
void setAsFileButton(const QString& path, KavelItemData& item);

// A symbolic link that leads to something is replaced by what it leads to; any other path is
// returned as it is. (Links stand where the old system had aliases.)
QString resolveAliasPath(const QString& path);


} // namespace KavelLauncherRules
