#pragma once
// TConfiguracion: the configuration dialog, in which the six trains of the
// screensaver are composed, one per notebook page, and saved to Zemtor.INI.
//
// The form is built in its constructor with the layout of the stored form
// (places in pixels of the client area). The six slots are loaded at the
// first activation and saved by OK, which then closes the dialog. The
// controls keep the names the form gives them; they do not follow the tab
// order, and the page table (TabControls) ties them to pages and slots.

#include <array>

#include "platform/widgets/Bevel.h"
#include "platform/widgets/SpeedButton.h"
#include "platform/widgets/Image.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/TabbedNotebook.h"
#include "platform/files/FileSystem.h"
#include "settings/TrainSettings.h"

namespace zemtor {

// The page table: page "1" to "6" in tab order, each with its controls by
// their form names: the leading-vehicle edit, the second-traction edit, the
// wagon list (the page's three slot controls), the two direction buttons and
// the speed. The names do not follow the pages (see SpinEdit3 and
// SpinEdit4). Each slot control has a drop test and a drop named after it
// (Edit3DragOver, Edit3DragDrop, ... ListBox8DragDrop). The form's members
// for these controls, those eighteen pairs of handlers and their binding
// all come from this one table.
#define ZEMTOR_CONFIG_PAGES(PAGE)                                       \
    PAGE(Edit3, Edit4, ListBox4, BtnDirLeft1, BtnDirRig1, SpinEdit1)    \
    PAGE(Edit1, Edit2, ListBox3, BtnDirLeft2, BtnDirRight2, SpinEdit2)  \
    PAGE(Edit5, Edit6, ListBox5, BtnDirLeft3, BtnDirRight3, SpinEdit4)  \
    PAGE(Edit7, Edit8, ListBox6, BtnDirLeft4, BtnDirRight4, SpinEdit3)  \
    PAGE(Edit9, Edit10, ListBox7, BtnDirLeft5, BtnDirRight5, SpinEdit5) \
    PAGE(Edit11, Edit12, ListBox8, BtnDirLeft6, BtnDirRight6, SpinEdit6)

class TConfiguracion : public TForm {
public:
    explicit TConfiguracion(TComponent* AOwner);

    // ---- the form's controls (owned by the form)
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label6 = nullptr;
    TBevel* Bevel1 = nullptr;
    TListBox* ListBox1 = nullptr;
    TListBox* ListBox2 = nullptr;
    TPanel* Panel1 = nullptr;
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TTabbedNotebook* TabbedNotebook1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Borrar1 = nullptr;
    TMenuItem* Cancelar1 = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* Ayuda1 = nullptr;
    TMenuItem* Ayudadelaconfiguracion1 = nullptr;

    // The six pages' controls, named as the page table names them (names
    // being declared take no parentheses).
    // NOLINTBEGIN(bugprone-macro-parentheses)
#define ZEMTOR_PAGE_CONTROLS(lead, second, wagons, left, right, speed) \
    TEdit* lead = nullptr;                                             \
    TEdit* second = nullptr;                                           \
    TListBox* wagons = nullptr;                                        \
    TSpeedButton* left = nullptr;                                      \
    TSpeedButton* right = nullptr;                                     \
    TSpinEdit* speed = nullptr;
    // NOLINTEND(bugprone-macro-parentheses)
    ZEMTOR_CONFIG_PAGES(ZEMTOR_PAGE_CONTROLS)
#undef ZEMTOR_PAGE_CONTROLS

    // What one page shows: the controls of one settings slot.
    struct TTabControls {
        TEdit* Titular;
        TEdit* DT;
        TListBox* Wagons;
        TSpeedButton* Left;
        TSpeedButton* Right;
        TSpinEdit* Speed;
    };
    // Page "1" to "6" (index 0 to 5) = slot Tren1 to Tren6.
    const TTabControls& TabControls(int page) const { return tabs_.at(static_cast<size_t>(page)); }
    // A page's slot as its controls show it, and the reverse.
    TrainSlot SlotOfTab(int page) const;
    void ShowSlot(int page, const TrainSlot& slot);

    // ---- handlers
    void FormActivate(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void Ayudadelaconfiguracion1Click(TObject* Sender);

    // The catalogue browser: choosing a category fills the vehicle list,
    // choosing a vehicle shows it centred on the track strip, and a left
    // press on a vehicle arms a drag of it.
    void ListBox1Click(TObject* Sender);
    void ListBox1Enter(TObject* Sender);
    void ListBox2Click(TObject* Sender);
    void ListBox2MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Composing the trains: each slot control's drop test and drop (the
    // dragged vehicle is the vehicle list's selected item when it lands), and
    // removal through the pop-up menu or, on page "2", a right click. The
    // drop tests and drops of the slot controls, from the page table:
#define ZEMTOR_SLOT_HANDLERS(lead, second, wagons, left, right, speed)                                     \
    void lead##DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);   \
    void lead##DragDrop(TObject* Sender, TObject* Source, int X, int Y);                                   \
    void second##DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept); \
    void second##DragDrop(TObject* Sender, TObject* Source, int X, int Y);                                 \
    void wagons##DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept); \
    void wagons##DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    ZEMTOR_CONFIG_PAGES(ZEMTOR_SLOT_HANDLERS)
#undef ZEMTOR_SLOT_HANDLERS
    void Borrar1Click(TObject* Sender);
    void ListBox3MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // How the settings file is reached; tests put a failing one here.
    TFileSystem* SettingsFileSystem = nullptr;

private:
    void BuildForm();
    void WireHandlers();
    bool LocomotiveCategory() const;
    // The vehicle being dragged: the vehicle list's selected item, if any.
    const std::string* CarriedName() const;
    bool LeaderAccepts(TObject* Source) const;
    bool SecondTractionAccepts(TObject* Source, const TEdit* leader) const;
    bool WagonsAccept(TObject* Source) const;
    void DropOnEdit(TEdit* edit);
    void DropOnWagons(TListBox* wagons);
    void BuildPage(int page, const TBitmap& leftGlyph, const TBitmap& rightGlyph);
    std::array<TTabControls, kTrainSlotCount> tabs_{};
    bool loaded_ = false;
};

}  // namespace zemtor
