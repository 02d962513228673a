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
#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/TabbedNotebook.h"
#include "platform/files/FileSystem.h"
#include "settings/TrainSettings.h"

namespace zemtor {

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

    TEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
          *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr,
          *Edit11 = nullptr, *Edit12 = nullptr;
    TListBox *ListBox3 = nullptr, *ListBox4 = nullptr, *ListBox5 = nullptr, *ListBox6 = nullptr,
             *ListBox7 = nullptr, *ListBox8 = nullptr;
    TSpinEdit *SpinEdit1 = nullptr, *SpinEdit2 = nullptr, *SpinEdit3 = nullptr, *SpinEdit4 = nullptr,
              *SpinEdit5 = nullptr, *SpinEdit6 = nullptr;
    TSpeedButton *BtnDirLeft1 = nullptr, *BtnDirRig1 = nullptr, *BtnDirLeft2 = nullptr, *BtnDirRight2 = nullptr,
                 *BtnDirLeft3 = nullptr, *BtnDirRight3 = nullptr, *BtnDirLeft4 = nullptr, *BtnDirRight4 = nullptr,
                 *BtnDirLeft5 = nullptr, *BtnDirRight5 = nullptr, *BtnDirLeft6 = nullptr, *BtnDirRight6 = nullptr;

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
    // removal through the pop-up menu or, on page "2", a right click.
    void Edit3DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit1DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit5DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit7DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit9DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit11DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit3DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit1DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit5DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit7DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit9DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit11DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit4DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit2DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit6DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit8DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit10DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit12DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void Edit4DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit2DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit6DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit8DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit10DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void Edit12DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void ListBox4DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void ListBox3DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void ListBox5DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void ListBox6DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void ListBox7DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void ListBox8DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void ListBox4DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void ListBox3DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void ListBox5DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void ListBox6DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void ListBox7DragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void ListBox8DragDrop(TObject* Sender, TObject* Source, int X, int Y);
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
