function f(e, t) return t.x + 1 end
