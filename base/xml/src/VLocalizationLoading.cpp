// Filling a localization manager from disk and keeping it current: single files, folders, the
// resources layout with one ".lproj" folder per language, and the reload when a loaded file
// changed or a watched folder got a new XLIFF file. Each watched path keeps the language-checking
// choice of its first load, so a reload reads it exactly as the first load did.
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VLocalizationXMLHandler.h"
#include "nuxo/VXMLParser.h"

namespace nuxo {

namespace {

const VString& XLIFFExtension() {
    static const VString sExtension("xlf");
    return sExtension;
}

const VString& DotStringsExtension() {
    static const VString sExtension("strings");
    return sExtension;
}

// The files directly inside a folder, in the order the folder gives them.
std::vector<VFilePath> FilesInFolder(const VFolder& folder) {
    std::vector<VRefPtr<VFile>> files;
    folder.GetContents(&files, nullptr);
    std::vector<VFilePath> paths;
    for (const VRefPtr<VFile>& file : files) paths.push_back(file->GetPath());
    return paths;
}

VTime ModificationTime(const VFile& file, bool* outOK) {
    VTime time;
    *outOK = file.GetTimeAttributes(&time, nullptr, nullptr) == VE_OK;
    return time;
}

}  // namespace

void VLocalizationManager::_Watch(const VFilePath& path, bool avoidLanguageChecking) {
    for (const WatchedPath& watched : fWatchedPaths)
        if (watched.fPath.GetPath().EqualToStringRaw(path.GetPath())) return;
    fWatchedPaths.push_back(WatchedPath{path, avoidLanguageChecking});
}

VError VLocalizationManager::LoadFile(const VFile* file, bool avoidLanguageChecking) {
    return _LoadFile(file, false, avoidLanguageChecking);
}

VError VLocalizationManager::_LoadFile(const VFile* file, bool fromFolderScan, bool avoidLanguageChecking) {
    if (file == nullptr) return VE_LOCALIZATION_NO_FILE_GIVEN;
    if (!file->Exists()) return VE_FILE_NOT_FOUND;
    if (file->MatchExtension(XLIFFExtension())) {
        if (AnalyzeXLIFFFile(file, avoidLanguageChecking) != VE_OK) return VE_OK;
        StLocker<VCriticalSection> lock(fLock);
        if (!fromFolderScan) _Watch(file->GetPath(), avoidLanguageChecking);
        bool ok = false;
        VTime time = ModificationTime(*file, &ok);
        if (ok) fFileTimes[file->GetPath()] = time;
        return VE_OK;
    }
    if (file->MatchExtension(DotStringsExtension())) AnalyzeDotStringsFile(file);
    return VE_LOCALIZATION_NOT_XLIFF;
}

VError VLocalizationManager::AnalyzeXLIFFFile(const VFile* file, bool avoidLanguageChecking) {
    if (file == nullptr) return VE_LOCALIZATION_NO_FILE_GIVEN;
    fXLIFFReader->SetAvoidLanguageChecking(avoidLanguageChecking);
    fXLIFFReader->ResetLanguageFlags();
    VString text;
    VError err = file->GetContentAsString(text, VTC_UTF_8);
    if (err == VE_OK) {
        // Errors of the document stay on the task's stack; what was read before them stays loaded.
        fParser->Parse(text, fXLIFFReader, kXMLParseNeverValidate);
    }
    fXLIFFReader->SetAvoidLanguageChecking(false);
    return err;
}

VError VLocalizationManager::AnalyzeDotStringsFile(const VFile* file) {
    if (file == nullptr) return VE_LOCALIZATION_NO_FILE_GIVEN;
    if (!file->Exists()) return VE_FILE_NOT_FOUND;
    VString text;
    VError err = file->GetContentAsString(text, VTC_UTF_16_BIGENDIAN);
    if (err != VE_OK) return err;

    const UniChar* p = text.GetCPointer();
    int32_t length = text.GetLength();
    int32_t start = 0;
    while (start < length) {
        int32_t end = start;
        while (end < length && p[end] != u'\n' && p[end] != u'\r') ++end;
        VString line;
        line.AppendUniChars(p + start, end - start);
        start = end;
        if (start < length && p[start] == u'\r') ++start;
        if (start < length && p[start] == u'\n') ++start;
        if (line.IsEmpty()) continue;
        line.Remove(line.GetLength(), 1);  // the terminator, normally a semicolon
        std::vector<VString> pieces;
        line.GetSubStrings(u'=', pieces, false);
        if (pieces.size() != 2 || pieces[0].IsEmpty() || pieces[1].IsEmpty()) continue;
        for (VString& piece : pieces) {
            piece.RemoveWhiteSpaces();
            if (!piece.IsEmpty() && piece.GetUniChar(1) == u'"') {
                piece.Remove(1, 1);
                if (!piece.IsEmpty()) piece.Remove(piece.GetLength(), 1);
            }
        }
        if (!pieces[0].IsEmpty() && !pieces[1].IsEmpty()) _InsertDotStringsKeyAndString(pieces[0], pieces[1], true);
    }
    return VE_OK;
}

VError VLocalizationManager::ScanAndLoadFolder(const VFolder* folder, bool avoidLanguageChecking) {
    if (folder == nullptr) return VE_LOCALIZATION_NO_FILE_GIVEN;
    if (!folder->Exists()) return VE_FILE_NOT_FOUND;
    for (const VFilePath& path : FilesInFolder(*folder)) {
        VFile file(path);
        _LoadFile(&file, true, avoidLanguageChecking);
    }
    StLocker<VCriticalSection> lock(fLock);
    _Watch(folder->GetPath(), avoidLanguageChecking);
    return VE_OK;
}

bool VLocalizationManager::LoadDefaultLocalizationFolders(const VFolder* resourcesFolder) {
    if (resourcesFolder == nullptr || !resourcesFolder->Exists()) return false;
    // Files directly in the resources folder are read whatever their target language.
    ScanAndLoadFolder(resourcesFolder, true);
    std::vector<VRefPtr<VFolder>> folders;
    if (!VIntlMgr::GetLocalizationFoldersWithDialect(fDialect, resourcesFolder->GetPath(), folders) ||
        folders.empty())
        return false;
    fLanguageFolders = folders;
    bool any = false;
    for (const VRefPtr<VFolder>& folder : folders)
        if (ScanAndLoadFolder(folder.Get(), false) == VE_OK) any = true;
    return any;
}

bool VLocalizationManager::LoadDefaultLocalizationFoldersForComponentOrPlugin(const VFolder* bundleFolder) {
    if (bundleFolder == nullptr || !bundleFolder->Exists()) return false;
    VFilePath path(bundleFolder->GetPath());
    path.ToSubFolder(VString("Contents")).ToSubFolder(VString("Resources"));
    VFolder resources(path);
    return LoadDefaultLocalizationFolders(&resources);
}

bool VLocalizationManager::DoesNeedAnUpdate() {
    StLocker<VCriticalSection> lock(fLock);
    bool changed = false;
    std::map<VFilePath, VTime, CompareTwoVFilePaths> times;
    for (const auto& entry : fFileTimes) {
        VFile file(entry.first);
        if (!file.Exists()) {
            changed = true;
            continue;
        }
        bool ok = false;
        VTime time = ModificationTime(file, &ok);
        if (ok) {
            times[entry.first] = time;
            if (time != entry.second) changed = true;
        }
    }
    fFileTimes.swap(times);
    for (size_t i = 0; !changed && i < fWatchedPaths.size(); ++i) {
        const VFilePath& path = fWatchedPaths[i].fPath;
        if (!path.IsFolder()) continue;
        VFolder folder(path);
        if (!folder.Exists()) {
            changed = true;
            break;
        }
        for (const VFilePath& filePath : FilesInFolder(folder)) {
            if (filePath.MatchExtension(XLIFFExtension()) && fFileTimes.find(filePath) == fFileTimes.end()) {
                changed = true;
                break;
            }
        }
    }
    return changed;
}

bool VLocalizationManager::UpdateIfNeeded() {
    if (!DoesNeedAnUpdate()) return false;
    ClearLocalizations();
    std::vector<WatchedPath> watched;
    {
        StLocker<VCriticalSection> lock(fLock);
        watched = fWatchedPaths;
    }
    for (const WatchedPath& entry : watched) {
        if (entry.fPath.IsEmpty()) continue;
        if (entry.fPath.IsFolder()) {
            VFolder folder(entry.fPath);
            if (folder.Exists()) ScanAndLoadFolder(&folder, entry.fAvoidLanguageChecking);
        } else {
            VFile file(entry.fPath);
            if (file.Exists()) _LoadFile(&file, false, entry.fAvoidLanguageChecking);
        }
    }
    return true;
}

}  // namespace nuxo
