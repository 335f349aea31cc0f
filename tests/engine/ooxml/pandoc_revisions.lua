-- Prints what pandoc reads of a document's tracked changes, for pandoc_compare_test.cc:
--   R <tab> insertion|deletion <tab> author <tab> text    one line per revision span
--   T <tab> text                                          the whole document's text, last
-- Whitespace is removed from the texts: the comparison is of the characters, in order.
local function squeeze(s)
  return (s:gsub('%s', ''))
end

local out = {}

function Span(el)
  local kind = el.classes[1]
  if kind == 'insertion' or kind == 'deletion' then
    local author = (el.attributes.author or ''):gsub('[\t\n]', ' ')
    table.insert(out, 'R\t' .. kind .. '\t' .. author .. '\t' .. squeeze(pandoc.utils.stringify(el)))
  end
end

function Pandoc(doc)
  for _, line in ipairs(out) do io.write(line, '\n') end
  io.write('T\t', squeeze(pandoc.utils.stringify(doc.blocks)), '\n')
end
