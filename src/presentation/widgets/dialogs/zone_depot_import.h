#pragma once
// The import dialog's selection step before a file is loaded: the place a file is dropped on,
// with the button that opens the file dialog and the one that saves a sample file. While a file
// is dragged over it, it shows only where to drop it.
#include <QFrame>

class QLabel;
class QPushButton;

class ZoneDepotImport : public QFrame {
    Q_OBJECT
public:
    explicit ZoneDepotImport(QWidget* parent = nullptr);

    bool survol() const { return _survol; }
    QPushButton* boutonSelectionner() const { return _selectionner; }
    QPushButton* boutonExemple() const { return _exemple; }

Q_SIGNALS:
    void survolChange(bool survol);
    // The local path of the first item dropped.
    void fichierDepose(const QString& chemin);

protected:
    void dragEnterEvent(QDragEnterEvent* evenement) override;
    void dragLeaveEvent(QDragLeaveEvent* evenement) override;
    void dropEvent(QDropEvent* evenement) override;

private:
    void _definirSurvol(bool survol);

    bool _survol = false;
    QLabel* _icone;
    QLabel* _instructions;
    QLabel* _ouGlisser;
    QLabel* _formats;
    QPushButton* _selectionner;
    QPushButton* _exemple;
};
