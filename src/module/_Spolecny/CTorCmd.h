// The drawing walk, its per-entity function objects, and the question box.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/entity.h"
#include "cad/db/transaction.h"
#include "cad/ui/boxes.h"

namespace CTorCmd {

// Which block table records a walk visits (combinable).
enum VyberZaznamu : int {
    kModelSpace = 1,
    kLayouty = 2,
    kDefiniceBloku = 4,
    kAktualniProstor = 8,
    kCelyVykres = kModelSpace | kLayouty | kDefiniceBloku,
};

// The base of every per-entity function object. The walk gives each entity to
// Proved(): 1 = changed, 0 = left as it was, -1 = cannot be opened or changed.
class ProjdiDwgFce {
public:
    explicit ProjdiDwgFce(cad::db::Database& drawing) : db_(drawing) {}
    virtual ~ProjdiDwgFce();
    ProjdiDwgFce(const ProjdiDwgFce&) = delete;
    ProjdiDwgFce& operator=(const ProjdiDwgFce&) = delete;

    virtual int Proved(cad::db::ObjectId entity) = 0;

    cad::db::Database& Vykres() const { return db_; }
    // The transaction of the running walk; null between walks.
    cad::db::TransactionManager* Transakce() const { return transaction_; }

private:
    friend int ProjdiVykres(ProjdiDwgFce&, int, bool, int);
    cad::db::Database& db_;
    cad::db::TransactionManager* transaction_ = nullptr;
    int nesting_ = 0;
};

// Applies a change to the entity and to its attributes or vertices; true when the entity's own change succeeded.
bool SeSubEntitami(cad::db::TransactionManager& tm, cad::db::Entity& entity,
                   const std::function<bool(cad::db::Entity&)>& change);

// Walks the selected records of the drawing inside one transaction and returns
// the number of changed entities; verbose prints the summary line.
int ProjdiVykres(ProjdiDwgFce& fce, int vyber, bool verbose = true, int pruchody = 1);

// Moves entities from the first layer of a pair to the second.
class ZmenHladinu : public ProjdiDwgFce {
public:
    using ProjdiDwgFce::ProjdiDwgFce;
    std::vector<std::pair<cad::db::ObjectId, cad::db::ObjectId>> pary;
    int Proved(cad::db::ObjectId entity) override;
};

// Maps multileader styles, text styles, dimension styles and linetypes of entities.
class ZmenTS_DS_MLS : public ProjdiDwgFce {
public:
    using ProjdiDwgFce::ProjdiDwgFce;
    std::vector<std::pair<cad::db::ObjectId, cad::db::ObjectId>> mleaderStyly, textStyly, kotStyly, typyCar;
    int Proved(cad::db::ObjectId entity) override;
};

// Collects block references by block (id) or by name pattern (capitals, "cs-CZ").
class CNajdiBlokRefs : public ProjdiDwgFce {
public:
    using ProjdiDwgFce::ProjdiDwgFce;
    std::wstring vzor;
    bool castecne = false;
    cad::db::ObjectId blok;
    std::vector<cad::db::ObjectId> nalezene;
    int Proved(cad::db::ObjectId entity) override;
};

}  // namespace CTorCmd

// Buttons of the question box (combinable mask) and its special answers.
enum TlacitkaDotazu : int {
    kTlOk = 1,
    kTlAno = 2,
    kTlNe = 4,
    kTlZrusit = 8,
    kTlAnoVsem = 16,
    kTlNeVsem = 32,
};
inline constexpr int kOdpovedAnoVsem = 66;
inline constexpr int kOdpovedNeVsem = 68;
inline constexpr int kNezobrazovat = 128;

// The question box: a task dialog with the buttons of the mask; the pressed
// button's value ("Ano všem" 66, "Ne všem" 68), plus 128 when "Již více nezobrazovat" was ticked.
int DotazTorMsgBox(const std::wstring& instrukce, const std::wstring& obsah, int tlacitka, bool nabidnoutNezobrazovat,
                   cad::ui::Icon ikona = cad::ui::Icon::Question, const std::wstring& rozsireni = {});
