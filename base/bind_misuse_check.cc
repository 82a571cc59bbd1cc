// Bindings that must not compile, one for each BIND_MISUSE_CASE above 0;
// case 0 holds their sound forms, so the file itself stays correct. The
// build's tests compile each case and look for its message.

#include <memory>

#include "base/bind.h"
#include "base/memory/weak_ptr.h"

namespace {

class WithWeakPointers {
 public:
  void Run() {}
  int Value() { return 1; }
  base::WeakPtr<WithWeakPointers> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  base::WeakPtrFactory<WithWeakPointers> weak_factory_{this};
};

class Shared : public std::enable_shared_from_this<Shared> {
 public:
  void Run() {}
};

// Neither weak pointers nor shared ownership.
class Plain {
 public:
  void Run() {}
};

}  // namespace

void BindAll() {
  WithWeakPointers object;
  auto shared = std::make_shared<Shared>();
#if BIND_MISUSE_CASE == 0
  base::BindOnce(&WithWeakPointers::Run, object.GetWeakPtr());
  base::BindRepeating(&WithWeakPointers::Run, base::Unretained(&object));
  base::BindOnce(base::IgnoreResult(&WithWeakPointers::Value),
                 object.GetWeakPtr());
  base::BindOnce(&Shared::Run, shared);
  Plain plain;
  base::BindOnce(&Plain::Run, base::Unretained(&plain));
#elif BIND_MISUSE_CASE == 1
  base::BindOnce(&WithWeakPointers::Run, &object);
#elif BIND_MISUSE_CASE == 2
  base::BindRepeating(&Shared::Run, shared.get());
#elif BIND_MISUSE_CASE == 3
  base::BindOnce(&WithWeakPointers::Value, object.GetWeakPtr());
#elif BIND_MISUSE_CASE == 4
  Plain plain;
  base::BindOnce(&Plain::Run, &plain);
#elif BIND_MISUSE_CASE == 5
  base::BindOnce(base::IgnoreResult(&WithWeakPointers::Value), &object);
#endif
}
