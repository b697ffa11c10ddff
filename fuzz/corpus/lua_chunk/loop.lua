local a = {1, 2, "x"}
for i, v in ipairs(a) do print(i, v) end
