// Iterators over the files or the sub-folders of one folder, without descending, and the
// accessor that iteration callbacks read the current entry's times through.
// The first entry is fetched at construction; reaching the end frees the platform reader at once,
// so the directory is not held open after the walk. Entries come in the directory's order.
#pragma once

#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/XMacFSObjectIterator.h"

namespace nuxo {

class IFileAttributeAccessor {
public:
    // The current entry's times as read while scanning (each pointer may be null).
    virtual VError GetTime(VTime* outModification, VTime* outCreation, VTime* outAccess) const = 0;
    // The current file, or the current folder; the other one is null. Not retained for the caller.
    virtual IFile* GetFile() const = 0;
    virtual IFolder* GetFolder() const = 0;
    virtual ~IFileAttributeAccessor() = default;
    virtual void SetDocument(IFile* file) = 0;
    virtual void SetDocument(IFolder* folder) = 0;
};

template <class X>
class FileAttributeAccessor : public IFileAttributeAccessor {
public:
    explicit FileAttributeAccessor(X* iterator) : fIterator(iterator) {}

    VError GetTime(VTime* outModification, VTime* outCreation, VTime* outAccess) const override {
        return fIterator->GetTime(outModification, outCreation, outAccess);
    }
    IFile* GetFile() const override { return fFile; }
    IFolder* GetFolder() const override { return fFolder; }
    void SetDocument(IFile* file) override {
        fFile = file;
        fFolder = nullptr;
    }
    void SetDocument(IFolder* folder) override {
        fFolder = folder;
        fFile = nullptr;
    }

private:
    X* fIterator;  // not owned
    IFile* fFile = nullptr;
    IFolder* fFolder = nullptr;
};

template <class T, class X>
class VFSObjectIterator : public VObject {
public:
    // A null folder gives an iterator at its end at once.
    VFSObjectIterator(const VFolder* folder, uint32_t options) : fFolder(folder), fOptions(options) {
        if (fFolder != nullptr) fFolder->Retain();
        _Init();
    }
    ~VFSObjectIterator() override {
        _Close();
        if (fCurrent != nullptr) fCurrent->Release();
        if (fFolder != nullptr) fFolder->Release();
    }
    VFSObjectIterator(const VFSObjectIterator&) = delete;
    VFSObjectIterator& operator=(const VFSObjectIterator&) = delete;

    // Restarts the walk from the first entry.
    void _Init() {
        fIndex = 0;
        _Close();
        if (fCurrent != nullptr) {
            fCurrent->Release();
            fCurrent = nullptr;
        }
        if (fFolder == nullptr) return;
        fIterator = new X(*fFolder, fOptions);
        fAccessor = new FileAttributeAccessor<X>(fIterator);
        fCurrent = fIterator->Next();
        if (fCurrent != nullptr) {
            fIndex = 1;
        } else {
            _Close();
        }
    }

    // The current object (not retained for the caller), null at the end.
    T* Current() const { return fCurrent; }
    T* operator->() const { return fCurrent; }
    T& operator*() const { return *fCurrent; }
    bool IsValid() const { return fCurrent != nullptr; }
    // How many objects have been delivered so far.
    int32_t GetIndex() const { return fIndex; }
    uint32_t GetOptions() const { return fOptions; }
    IFileAttributeAccessor* GetAttributeAccessor() const { return fAccessor; }

    // Moves to the next object; at the end does nothing.
    VFSObjectIterator& operator++() {
        if (fIterator != nullptr) {
            if (fCurrent != nullptr) fCurrent->Release();
            fCurrent = fIterator->Next();
            if (fCurrent != nullptr) {
                ++fIndex;
            } else {
                _Close();
            }
        }
        return *this;
    }

private:
    void _Close() {
        delete fAccessor;
        fAccessor = nullptr;
        delete fIterator;
        fIterator = nullptr;
    }

    const VFolder* fFolder;
    T* fCurrent = nullptr;
    int32_t fIndex = 0;
    uint32_t fOptions;
    X* fIterator = nullptr;
    FileAttributeAccessor<X>* fAccessor = nullptr;
};

class VFileIterator : public VFSObjectIterator<VFile, XMacFileIterator> {
public:
    VFileIterator(const VFolder* folder, uint32_t options = FI_WANT_FILES) : VFSObjectIterator(folder, options) {}
    ~VFileIterator() override = default;
};

class VFolderIterator : public VFSObjectIterator<VFolder, XMacFolderIterator> {
public:
    VFolderIterator(const VFolder* folder, uint32_t options = FI_WANT_FOLDERS) : VFSObjectIterator(folder, options) {}
    ~VFolderIterator() override = default;
};

}  // namespace nuxo
