#pragma once
// The export options dialog: the language choice (current language or all languages), which a
// tap changes while the dialog stays open, then the format, whose tap closes the dialog with
// both. Escape or a click outside gives no result. Built anew for each export.
#include "services/utils/options_export.h"

#include <QAbstractButton>
#include <QDialog>
#include <optional>

class QLabel;
enum class Pictogramme : char16_t;

// One row of the dialog: an optional radio mark, an icon, a title and its subtitle. Space,
// Enter or a click runs it.
class LigneOptionExport : public QAbstractButton {
    Q_OBJECT
public:
    LigneOptionExport(Pictogramme icone, bool avecMarque, QWidget* parent = nullptr);

    void definirTextes(const QString& titre, const QString& sousTitre);
    void definirChoisie(bool choisie);
    bool choisie() const { return _choisie; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    QLabel* _marque = nullptr;
    QLabel* _titre;
    QLabel* _sousTitre;
    bool _choisie = false;
};

class DialogOptionsExport : public QDialog {
    Q_OBJECT
public:
    explicit DialogOptionsExport(QWidget* parent = nullptr);

    std::optional<OptionsExport> resultat() const { return _resultat; }
    ChoixLangueExport choixLangue() const { return _langue; }

protected:
    void changeEvent(QEvent* evenement) override;

private:
    void traduireTextes();
    void choisirLangue(ChoixLangueExport langue);
    void choisirFormat(FormatExport format);

    ChoixLangueExport _langue = ChoixLangueExport::langueActuelle;
    std::optional<OptionsExport> _resultat;
    QLabel* _titre;
    QLabel* _legendeLangue;
    LigneOptionExport* _langueActuelle;
    LigneOptionExport* _toutesLangues;
    LigneOptionExport* _csv;
    LigneOptionExport* _excel;
};

// The dialog opened over the calling screen and awaited; a text too long for a workbook is told
// by the confirmation dialog (its confirming button takes the CSV export); the progress of a
// long export shows in a snackbar of the screen's window.
class DemandeOptionsExportDialogue : public DemandeOptionsExport {
public:
    QCoro::Task<std::optional<OptionsExport>> demander(QWidget* contexte) override;
    QCoro::Task<bool> proposerCSV(QWidget* contexte, QString raison) override;
    std::unique_ptr<SuiviExport> suivre(QWidget* contexte) override;
};
