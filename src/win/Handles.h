// Owners of the window's Win32 handles and COM interfaces. Each object holds one handle, releases
// it in its destructor (which never throws) and can be moved but not copied; a moved-from owner
// holds nothing.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <utility>

namespace dtg::win {

// One handle of type H, released by `Release` unless it is null.
template <typename H, void (*Release)(H)>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(H handle) : h(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.h, nullptr));
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    H get() const { return h; }
    explicit operator bool() const { return h != nullptr; }
    // Releases the handle held and takes `handle` in its place.
    void reset(H handle = nullptr) {
        if (h != nullptr) {
            Release(h);
        }
        h = handle;
    }
    // Gives the handle up without releasing it.
    H release() { return std::exchange(h, nullptr); }

  private:
    H h = nullptr;
};

namespace detail {
template <typename T>
void deleteGdiObject(T object) {
    ::DeleteObject(object);
}
inline void destroyWindow(HWND window) {
    ::DestroyWindow(window);
}
inline void destroyIcon(HICON icon) {
    ::DestroyIcon(icon);
}
inline void closeHandle(HANDLE handle) {
    ::CloseHandle(handle);
}
inline void deleteDc(HDC dc) {
    ::DeleteDC(dc);
}
inline void destroyMenu(HMENU menu) {
    ::DestroyMenu(menu);
}
}  // namespace detail

using UniqueFont = UniqueHandle<HFONT, &detail::deleteGdiObject<HFONT>>;
using UniqueBrush = UniqueHandle<HBRUSH, &detail::deleteGdiObject<HBRUSH>>;
using UniqueBitmap = UniqueHandle<HBITMAP, &detail::deleteGdiObject<HBITMAP>>;
using UniqueIcon = UniqueHandle<HICON, &detail::destroyIcon>;
// A window, destroyed with DestroyWindow; its child windows go with it.
using UniqueWindow = UniqueHandle<HWND, &detail::destroyWindow>;
// A kernel object (event, file); not for INVALID_HANDLE_VALUE.
using UniqueKernelHandle = UniqueHandle<HANDLE, &detail::closeHandle>;
// A memory device context made with CreateCompatibleDC.
using UniqueMemoryDc = UniqueHandle<HDC, &detail::deleteDc>;
// A menu not attached to a window (a popup menu).
using UniqueMenu = UniqueHandle<HMENU, &detail::destroyMenu>;

// One reference to a COM interface, released with Release().
template <typename T>
class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p = std::exchange(other.p, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* get() const { return p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
    // Releases what is held; the address to pass to a call that hands out a new reference.
    T** put() {
        reset();
        return &p;
    }
    void reset() {
        if (p != nullptr) {
            std::exchange(p, nullptr)->Release();
        }
    }

  private:
    T* p = nullptr;
};

// Memory that a COM call handed out (CoTaskMemAlloc), freed with CoTaskMemFree.
template <typename T>
class CoTaskMem {
  public:
    CoTaskMem() = default;
    ~CoTaskMem() { ::CoTaskMemFree(p); }
    CoTaskMem(const CoTaskMem&) = delete;
    CoTaskMem& operator=(const CoTaskMem&) = delete;

    T* get() const { return p; }
    T** put() {
        ::CoTaskMemFree(std::exchange(p, nullptr));
        return &p;
    }

  private:
    T* p = nullptr;
};

// COM on this thread for the object's lifetime, in a single-threaded apartment. When the thread
// already has COM (in either model) nothing is changed and nothing undone.
class ComApartment {
  public:
    ComApartment() {
        const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        initialised = result == S_OK || result == S_FALSE;
    }
    ~ComApartment() {
        if (initialised) {
            ::CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool initialised = false;
};

}  // namespace dtg::win
