#pragma once
// One row of a grid: field → value, kept compact. The field names live in a ChampsLigne that
// the rows of one build share (a grid of 50,000 rows keeps its names once); a row holds only
// its values, in the order of those names, and none until one is set: a grid of rows that are
// mostly empty (an import table whose rows wait) costs no block per row. A row read or written
// by field name behaves as a map; a grid reads its cells by position, the columns' fields
// resolved once.
//
//     const auto champs = ChampsLigne::creer({"id", "nom"});
//     LigneGrille ligne(champs);
//     ligne.definirA(0, 12);
//     ligne.insert("nom", "Mug");        // a field the names hold: its place
//     ligne.insert("note", "à revoir");  // another one: this row gets names of its own
#include <QHash>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <utility>

// The field names of rows built alike, in their order; shared, never changed once a second
// row holds them (a row adding a field copies them first).
class ChampsLigne : public QSharedData {
public:
    ChampsLigne() = default;
    explicit ChampsLigne(const QStringList& noms);
    static QExplicitlySharedDataPointer<const ChampsLigne> creer(const QStringList& noms);

    // The place of a field, -1 when the names do not hold it.
    int position(const QString& nom) const { return _positions.value(nom, -1); }
    const QStringList& noms() const { return _noms; }
    int taille() const { return static_cast<int>(_noms.size()); }
    int ajouter(const QString& nom);

private:
    QStringList _noms;
    QHash<QString, int> _positions;
};

class LigneGrille {
public:
    LigneGrille() = default;
    LigneGrille(std::initializer_list<std::pair<QString, QVariant>> valeurs);
    // A row of these fields, each null until set (its values take room from the first one set).
    explicit LigneGrille(QExplicitlySharedDataPointer<const ChampsLigne> champs);

    // As a map: a field without a value (never set, or set to an invalid QVariant) reads as
    // `defaut` and is not contained.
    QVariant value(const QString& champ, const QVariant& defaut = {}) const;
    bool contains(const QString& champ) const;
    void insert(const QString& champ, const QVariant& valeur);
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    QStringList keys() const;

    // By place in the row's names (position() of champs()).
    const ChampsLigne* champs() const { return _champs.data(); }
    const QExplicitlySharedDataPointer<const ChampsLigne>& champsPartages() const { return _champs; }
    const QVariant& valeurA(int position) const
    {
        return position < _valeurs.size() ? _valeurs.at(position) : valeurNulle();
    }
    void definirA(int position, QVariant valeur)
    {
        _preparerValeurs();
        _valeurs[position] = std::move(valeur);
    }

private:
    static const QVariant& valeurNulle();
    // Room for a value per name, made when the first value is set: exactly as many as the names
    // (a resize from empty would round the room up), grown by the names a row adds.
    void _preparerValeurs()
    {
        if (_valeurs.isEmpty())
            _valeurs = QList<QVariant>(champs()->taille());
        else if (_valeurs.size() < champs()->taille())
            _valeurs.resize(champs()->taille());
    }

    QExplicitlySharedDataPointer<const ChampsLigne> _champs;
    QList<QVariant> _valeurs;
};
