#pragma once
// A map that keeps its keys in insertion order. Qt's QVariantMap and QJsonObject sort their
// keys, while several of our formats (row maps, profile files, stored settings) fix an order.
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

template <typename K, typename V>
class MapOrdonnee {
public:
    using Entree = std::pair<K, V>;
    using const_iterator = typename QList<Entree>::const_iterator;

    MapOrdonnee() = default;
    MapOrdonnee(std::initializer_list<Entree> entrees)
    {
        for (const auto& e : entrees)
            inserer(e.first, e.second);
    }

    // Replaces the value of an existing key in place; a new key goes to the end.
    void inserer(const K& cle, const V& valeur)
    {
        auto it = _index.constFind(cle);
        if (it != _index.constEnd()) {
            _entrees[*it].second = valeur;
            return;
        }
        _index.insert(cle, _entrees.size());
        _entrees.append({cle, valeur});
    }

    // A map of these entries, whose keys are those of `modele` in the same order: it shares the
    // model's key index (the rows of one statement, one index).
    static MapOrdonnee surLesClesDe(const MapOrdonnee& modele, QList<Entree> entrees)
    {
        MapOrdonnee map;
        map._entrees = std::move(entrees);
        map._index = modele._index;
        return map;
    }

    bool contient(const K& cle) const { return _index.contains(cle); }

    V valeur(const K& cle, const V& defaut = V()) const
    {
        auto it = _index.constFind(cle);
        return it == _index.constEnd() ? defaut : _entrees[*it].second;
    }

    std::optional<V> chercher(const K& cle) const
    {
        auto it = _index.constFind(cle);
        if (it == _index.constEnd())
            return std::nullopt;
        return _entrees[*it].second;
    }

    V& operator[](const K& cle)
    {
        if (!contient(cle))
            inserer(cle, V());
        return _entrees[_index.value(cle)].second;
    }

    bool retirer(const K& cle)
    {
        auto it = _index.constFind(cle);
        if (it == _index.constEnd())
            return false;
        const qsizetype position = *it;
        _entrees.removeAt(position);
        _index.clear();
        for (qsizetype i = 0; i < _entrees.size(); ++i)
            _index.insert(_entrees[i].first, i);
        return true;
    }

    QList<K> cles() const
    {
        QList<K> resultat;
        resultat.reserve(_entrees.size());
        for (const auto& e : _entrees)
            resultat.append(e.first);
        return resultat;
    }

    QList<V> valeurs() const
    {
        QList<V> resultat;
        resultat.reserve(_entrees.size());
        for (const auto& e : _entrees)
            resultat.append(e.second);
        return resultat;
    }

    qsizetype taille() const { return _entrees.size(); }
    bool estVide() const { return _entrees.isEmpty(); }
    void vider()
    {
        _entrees.clear();
        _index.clear();
    }

    const_iterator begin() const { return _entrees.cbegin(); }
    const_iterator end() const { return _entrees.cend(); }
    const QList<Entree>& entrees() const { return _entrees; }

    // Same keys with the same values, in the same order.
    friend bool operator==(const MapOrdonnee& a, const MapOrdonnee& b) { return a._entrees == b._entrees; }

private:
    QList<Entree> _entrees;
    QHash<K, qsizetype> _index;
};

// A row of a table (or any key-value record): column name to value, in column order.
using Ligne = MapOrdonnee<QString, QVariant>;
Q_DECLARE_METATYPE(Ligne)
