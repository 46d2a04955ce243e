object TRecForm
end
