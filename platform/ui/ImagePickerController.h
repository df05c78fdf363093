// The image picker: a modal screen over the player's pictures folder. A grid of the folder's PNG
// and JPEG pictures as thumbnails; a tap picks one, and when editing is allowed a square crop
// follows, moved by dragging and scaled by pinching, before Choose. The delegate hears the
// picture (and the crop) or the cancel, and dismisses the picker itself. There is no capturing:
// the camera source shows the pictures folder too, and reports itself available only where a
// camera opens (Camera.h).
#pragma once

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageCropView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"

#include <string>
#include <vector>

namespace platform::ui {

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// What was picked: the picture as it is, and the crop when editing was allowed (else null).
struct PickedImage {
    Ref<Image> original;
    Ref<Image> edited;
};

class ImagePickerController;

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerDidFinishPicking(ImagePickerController&, const PickedImage&) {}
    virtual void imagePickerDidCancel(ImagePickerController&) {}
};

class ImagePickerController : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double BAR_HEIGHT = 44.0;
    static constexpr double THUMBNAIL_SIDE = 75.0;
    static constexpr double GAP = 4.0;

    ImagePickerController();

    // The pictures folder and the library are there when the folder is; the camera when one opens.
    static bool isSourceTypeAvailable(ImagePickerSourceType type);

    ImagePickerSourceType sourceType() const { return m_sourceType; }
    void setSourceType(ImagePickerSourceType type) { m_sourceType = type; }
    bool allowsEditing() const { return m_bAllowsEditing; }
    void setAllowsEditing(bool bAllows) { m_bAllowsEditing = bAllows; }
    // Borrowed.
    ImagePickerControllerDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(ImagePickerControllerDelegate* delegate) { m_pDelegate = delegate; }
    // The folder shown (PictureFolder::defaultPath() unless set), read when the picker appears.
    const std::string& picturesFolder() const { return m_sFolder; }
    void setPicturesFolder(const std::string& folder) { m_sFolder = folder; }

    // The grid's pictures, in order (read when the picker appears).
    const std::vector<std::string>& picturePaths() const { return m_paths; }
    // A tap on the grid's picture: the crop when editing is allowed, else the picture is picked.
    void pickPictureAt(size_t index);
    // The crop's Choose: the delegate hears the picture and its crop.
    void choose();
    // Cancel: from the crop back to the grid; from the grid the delegate hears it.
    void cancel();
    bool isCropping() const { return m_pCrop && !m_pCrop->isHidden(); }
    ImageCropView* cropView() const { return m_pCrop.get(); }
    ScrollView* gridView() const { return m_pGrid.get(); }
    Label* titleLabel() const { return m_pTitle.get(); }
    Label* emptyLabel() const { return m_pEmpty.get(); }

    void loadView() override;
    void viewWillAppear(bool bAnimated) override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const override { return true; }

private:
    void showGrid();
    void layoutGrid();
    void fillGrid();

    ImagePickerSourceType m_sourceType = ImagePickerSourceType::PhotoLibrary;
    bool m_bAllowsEditing = false;
    ImagePickerControllerDelegate* m_pDelegate = nullptr;  // borrowed
    std::string m_sFolder;
    std::vector<std::string> m_paths;
    Ref<Image> m_pPicked;  // the picture being cropped
    Ref<Label> m_pTitle;
    Ref<Button> m_pCancel;
    Ref<Button> m_pChoose;
    Ref<ScrollView> m_pGrid;
    Ref<Label> m_pEmpty;
    Ref<ImageCropView> m_pCrop;
};

} // namespace platform::ui
