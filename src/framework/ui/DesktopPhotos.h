#pragma once

#include <QString>

// The desktop forms of the camera and the photo library: the camera is a stand-in that asks for a
// picture file, the library a folder (by default "QVX Time Clock" under the pictures location).
void InstallDesktopPhotoServices(const QString &libraryFolder = QString());

// Where the desktop photo library keeps its pictures.
QString DesktopPhotoLibraryFolder();
